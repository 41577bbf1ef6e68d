#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "common/platform/command_interpreter.h"
#include "common/platform/directory_posix.h"
#include "common/runtime/attrib_command_line.h"
#include "common/runtime/attrib_commands_done.h"
#include "common/runtime/run_time_error.h"

namespace qv {
namespace {

// The permission bits that "+r" (`read_only`) or "-r" leave: every write bit taken off, or
// the owner's given back.
mode_t WriteBitsChanged(mode_t mode, bool read_only) {
  const mode_t bits = mode & 07777;
  return read_only ? (bits & ~mode_t{0222}) : (bits | S_IWUSR);
}

// Changes the permission bits of the regular file that `name` stands for, never through a
// link. An entry that is no regular file, has other names (a hard link, perhaps to a file
// outside the kit, which must not change), or is already as asked, is only looked at; any other
// is pinned by a descriptor, checked to be the entry looked at, and changed through it. The
// open cannot follow a link nor wait for a FIFO. Returns whether the entry was found and
// is now as the command leaves it (changed, already so, or one it must not change).
bool ChangeWriteBits(PosixDirectory& dir, std::string_view name, bool read_only) {
  std::string entry;
  struct stat st;
  if (dir.OnEntry(name, entry, [&](const char* n) {
        return fstatat(dir.fd(), n, &st, AT_SYMLINK_NOFOLLOW);
      }) != 0) {
    return false;
  }
  if (!S_ISREG(st.st_mode) || st.st_nlink > 1 ||
      WriteBitsChanged(st.st_mode, read_only) == (st.st_mode & 07777)) {
    return true;
  }
  const int fd =
      openat(dir.fd(), entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // A file that its owner may not read cannot be pinned: it is changed by name, with the
    // one call that never follows a link (a system without it refuses; the file stays).
    return errno == EACCES &&
           fchmodat(dir.fd(), entry.c_str(), WriteBitsChanged(st.st_mode, read_only),
                    AT_SYMLINK_NOFOLLOW) == 0;
  }
  struct stat pinned;
  bool done = false;
  if (fstat(fd, &pinned) == 0 && S_ISREG(pinned.st_mode) && pinned.st_nlink == 1 &&
      pinned.st_ino == st.st_ino && pinned.st_dev == st.st_dev) {
    done = fchmod(fd, WriteBitsChanged(pinned.st_mode, read_only)) == 0;
  }
  close(fd);
  return done;
}

class PosixAttribCommand : public CommandInterpreter {
 public:
  void Run(std::string_view command_line) override {
    const AttribCommandLine command = ParseAttribCommandLine(command_line);
    // Like the DOS command, a bad name is the command's own failure, which nobody examines.
    if (!PosixDirectory::IsPlainName(command.name)) return;
    if (done_.Done(command)) return;
    done_.Record(command, ChangeWriteBits(dir_, command.name, command.read_only));
  }

 private:
  PosixDirectory dir_;
  AttribCommandsDone done_;
};

}  // namespace

// "+r" takes every write permission bit off the file, "-r" gives the owner write permission
// back.
std::unique_ptr<CommandInterpreter> NewAttribCommand() {
  return std::make_unique<PosixAttribCommand>();
}

}  // namespace qv
