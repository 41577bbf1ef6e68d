#ifndef QV_COMMON_PLATFORM_REPLACEMENT_FILE_POSIX_H_
#define QV_COMMON_PLATFORM_REPLACEMENT_FILE_POSIX_H_

#include <functional>
#include <string>
#include <string_view>

namespace qv {

// The POSIX side of replacement files (replacement_file.h), for the file services of the
// kit's directory and the replacement of a file anywhere. Each call returns a negative
// value or an errno value as said, never throws, and follows no link.

// Removes the temporary files of `target` in directory `dir_fd` that no live process holds,
// then creates one of its own there, exclusively, and locks it. `before_create` is called
// with each name just before it is created. Returns the descriptor, with the name in
// `name`, or -1 with errno set.
int CreateLockedTemporary(int dir_fd, std::string_view target, std::string& name,
                          const std::function<void(const std::string&)>& before_create);

// Renames the complete, durable temporary file `fd`, named `name`, to `target` and makes the
// new name durable where the system can. Refuses (ENOENT) when `name` no longer names the
// file `fd`. Returns 0 once renamed, else the errno value, and then nothing was renamed;
// `fd` stays open.
int PutTemporaryInPlace(int dir_fd, int fd, const std::string& name, const std::string& target);

// Removes `name` if it still names the file `fd`; `fd` stays open.
void RemoveOwnTemporary(int dir_fd, int fd, const std::string& name);

// Makes what `fd` holds durable; 0, or -1 with errno set.
int FlushToDisk(int fd);

// Whether a FlushToDisk result is a failure: a file system that cannot flush this kind of
// file, or cannot be written at all, has nothing to lose by it.
bool FlushFailed(int result);

}  // namespace qv

#endif  // QV_COMMON_PLATFORM_REPLACEMENT_FILE_POSIX_H_
