#ifndef QV_COMMON_PLATFORM_DIRECTORY_POSIX_H_
#define QV_COMMON_PLATFORM_DIRECTORY_POSIX_H_

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The kit's directory (the current directory), held open so that every name is looked up
// in it and nowhere else. Shared by the POSIX file services and the attribute command.
//
// A name stands for the entry of exactly that name when there is one, else for the entry
// equal to it ignoring ASCII case (the first in byte order if several). The exact name is
// tried first by the operation itself, so a kit whose names are exact is never scanned; the
// directory is read for the other names once, and again only after it has changed.
class PosixDirectory {
 public:
  // Opens the current directory. Throws RunTimeError when it cannot be opened.
  PosixDirectory();
  ~PosixDirectory();
  PosixDirectory(const PosixDirectory&) = delete;
  PosixDirectory& operator=(const PosixDirectory&) = delete;

  int fd() const { return fd_; }

  // Whether `name` is a plain name of the directory: not empty, not "." or "..", without a
  // directory part. Nothing else may lead outside the kit's directory.
  static bool IsPlainName(std::string_view name);

  // Throws RunTimeError 64 for a name that IsPlainName refuses.
  static void RequirePlainName(std::string_view name);

  // Runs `call(entry)`, a system call on an entry of this directory that returns a negative
  // value with errno set when it fails, on the entry that the plain name `name` stands for:
  // first on `name` itself, then, when that finds no entry (ENOENT), on the entry equal to
  // it ignoring case if there is one. Returns the last call's result with its errno;
  // `entry` is the name last tried (`name` when no other entry matches).
  template <typename Call>
  auto OnEntry(std::string_view name, std::string& entry, Call call) {
    entry.assign(name);
    auto result = call(entry.c_str());
    if (result >= 0 || errno != ENOENT) return result;
    if (std::optional<std::string> other = FindIgnoringCase(name)) {
      entry = std::move(*other);
      return call(entry.c_str());
    }
    errno = ENOENT;
    return result;
  }

  // The entry that `name` stands for, for an operation that would not fail on a missing
  // entry (the target of a rename): `name` when it exists, else its match ignoring case,
  // else `name`. Throws RunTimeError 64 as RequirePlainName does.
  std::string Resolve(std::string_view name);

 private:
  // The entry other than `name` itself that equals it ignoring case, if any.
  std::optional<std::string> FindIgnoringCase(std::string_view name);

  // The names of the last reading of the directory, with the change times it had then.
  struct Listing {
    std::vector<std::string> names;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;
  };

  int fd_;
  std::optional<Listing> listing_;
};

}  // namespace qv

#endif  // QV_COMMON_PLATFORM_DIRECTORY_POSIX_H_
