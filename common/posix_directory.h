#ifndef QV_COMMON_POSIX_DIRECTORY_H_
#define QV_COMMON_POSIX_DIRECTORY_H_

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The kit's directory (the current directory), held open so that every name is looked up
// in it and nowhere else. Shared by the POSIX file services and the attribute command.
class PosixDirectory {
 public:
  // Opens the current directory. Throws RunTimeError when it cannot be opened.
  PosixDirectory();
  ~PosixDirectory();
  PosixDirectory(const PosixDirectory&) = delete;
  PosixDirectory& operator=(const PosixDirectory&) = delete;

  int fd() const { return fd_; }

  // The entry name that `name` stands for: `name` itself when such an entry exists, else
  // the entry equal to it ignoring ASCII case (the first in byte order if several), else
  // `name`. Throws RunTimeError 64 for a name that is empty or has a directory part.
  std::string Resolve(std::string_view name) const;

  // lstat of an entry; nothing when it does not exist. Throws for other failures.
  std::optional<struct stat> StatEntry(const std::string& entry) const;

 private:
  int fd_;
};

}  // namespace qv

#endif  // QV_COMMON_POSIX_DIRECTORY_H_
