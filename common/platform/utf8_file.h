#ifndef QV_COMMON_PLATFORM_UTF8_FILE_H_
#define QV_COMMON_PLATFORM_UTF8_FILE_H_

#include <cstdio>
#include <string>
#include <variant>

namespace qv {

// Files named by a path held as UTF-8 text (a setting such as QV_SNAPSHOT), anywhere the
// user points: on Windows the wide-character API is used, so every character counts.

// Opens `path` for reading bytes. Null on failure, with errno set.
std::FILE* OpenForReading(const std::string& path);

// Opens `path` for writing bytes, emptying it. Null on failure, with errno set.
std::FILE* OpenForWriting(const std::string& path);

// Gives `from` the name `to`, replacing a file of that name. Returns the cause of a
// failure instead of nothing.
std::variant<std::monostate, std::string> RenameReplacing(const std::string& from,
                                                          const std::string& to);

// Removes `path` if it is there.
void RemoveFile(const std::string& path);

}  // namespace qv

#endif  // QV_COMMON_PLATFORM_UTF8_FILE_H_
