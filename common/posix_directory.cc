/*
 * Keeps one descriptor of the directory that was current at construction and looks names up
 * relative to it, so a later change of directory has no effect. `Resolve` tries the exact name
 * first and scans the entries only when that fails.
 */
#include "common/posix_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "common/ascii_case.h"
#include "common/run_time_error.h"

namespace qv {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

PosixDirectory::PosixDirectory() : fd_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (fd_ < 0) throw ErrorFromErrno(errno, "the current directory");
}

PosixDirectory::~PosixDirectory() { close(fd_); }

std::string PosixDirectory::Resolve(std::string_view name) const {
  // Only plain names of the kit's directory: nothing may lead outside it.
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
    // The set above is given with length 3 so that it includes the zero byte, at which c_str()
    // would cut the name short.
    throw RunTimeError(ErrorCode::kBadFileName, std::string(name));
  }
  std::string exact(name);
  struct stat st;
  if (fstatat(fd_, exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return exact;

  // A descriptor of its own, because closedir closes the one it was given and `fd_` must stay
  // open.
  const int scan_fd = openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (scan_fd < 0) return exact;
  std::unique_ptr<DIR, DirCloser> dir(fdopendir(scan_fd));
  if (!dir) {
    close(scan_fd);
    return exact;
  }
  std::optional<std::string> found;
  while (const dirent* entry = readdir(dir.get())) {
    std::string_view candidate(entry->d_name);
    // For "readme" with entries "Readme" and "README", the result is "README" in whatever order
    // readdir lists them.
    if (EqualIgnoringAsciiCase(candidate, name) && (!found || candidate < *found)) {
      found = std::string(candidate);
    }
  }
  return found ? *found : exact;
}

std::optional<struct stat> PosixDirectory::StatEntry(const std::string& entry) const {
  struct stat st;
  if (fstatat(fd_, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return st;
  if (errno == ENOENT) return std::nullopt;
  throw ErrorFromErrno(errno, entry);
}

}  // namespace qv
