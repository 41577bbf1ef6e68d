#ifndef QV_COMMON_PLATFORM_UTF8_FILE_H_
#define QV_COMMON_PLATFORM_UTF8_FILE_H_

#include <cstdio>
#include <string>

namespace qv {

// Files named by a path held as UTF-8 text (a setting such as QV_SNAPSHOT), anywhere the
// user points: on Windows the wide-character API is used, so every character counts.

// Opens `path` for reading bytes. Null on failure, with errno set.
std::FILE* OpenForReading(const std::string& path);

}  // namespace qv

#endif  // QV_COMMON_PLATFORM_UTF8_FILE_H_
