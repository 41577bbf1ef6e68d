#ifndef QV_COMMON_PLATFORM_WRITE_ALL_POSIX_H_
#define QV_COMMON_PLATFORM_WRITE_ALL_POSIX_H_

#include <string_view>

namespace qv {

// Writes all of `bytes` to file descriptor `fd`, going on after a short write and after an
// interrupted one. Returns 0, or the errno of the failure (ENOSPC when the system takes no
// byte at all). Async-signal-safe: it calls write alone, so signal handlers use it too.
int WriteAll(int fd, std::string_view bytes);

}  // namespace qv

#endif  // QV_COMMON_PLATFORM_WRITE_ALL_POSIX_H_
