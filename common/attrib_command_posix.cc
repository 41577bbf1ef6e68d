#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "common/ascii_case.h"
#include "common/command_interpreter.h"
#include "common/posix_directory.h"
#include "common/run_time_error.h"

namespace qv {
namespace {

// Changes the permission bits of the regular file `entry`, never through a link: the file
// is pinned by a descriptor that cannot be a link's target, then changed through it.
void ChangeWriteBits(const PosixDirectory& dir, const std::string& entry, bool read_only) {
  const int fd = openat(dir.fd(), entry.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const mode_t mode =
        read_only ? (st.st_mode & 07777 & ~mode_t{0222}) : ((st.st_mode & 07777) | S_IWUSR);
    // An O_PATH descriptor takes no fchmod; its /proc name reaches the same inode.
    const std::string via_proc = "/proc/self/fd/" + std::to_string(fd);
    chmod(via_proc.c_str(), mode);
  }
  close(fd);
}

class PosixAttribCommand : public CommandInterpreter {
 public:
  void Run(std::string_view command_line) override {
    bool read_only;
    if (StartsWithIgnoringAsciiCase(command_line, "attrib +r ")) {
      read_only = true;
    } else if (StartsWithIgnoringAsciiCase(command_line, "attrib -r ")) {
      read_only = false;
    } else {
      throw RunTimeError(ErrorCode::kFileNotFound, "no such command: " + std::string(command_line));
    }
    const std::string_view name = command_line.substr(10);
    // Like the DOS command, a bad name is the command's own failure, which nobody examines.
    std::string entry;
    try {
      entry = dir_.Resolve(name);
    } catch (const RunTimeError&) {
      return;
    }
    ChangeWriteBits(dir_, entry, read_only);
  }

 private:
  PosixDirectory dir_;
};

}  // namespace

std::unique_ptr<CommandInterpreter> NewPosixAttribCommand() {
  return std::make_unique<PosixAttribCommand>();
}

}  // namespace qv
