#ifndef QV_COMMON_PLATFORM_WIN32_READ_ONLY_H_
#define QV_COMMON_PLATFORM_WIN32_READ_ONLY_H_

#include <string>

namespace qv {

// Sets or clears FILE_ATTRIBUTE_READONLY on the plain file at `path` (a full path from
// Win32Directory::Path), other attributes and times left as they are. The entry itself is
// opened, never a link's or junction's target, and what is checked is what is changed.
// Returns whether the file now has the attribute as asked: false when there is no plain
// file at `path`, when it has other names (hard links), or when the system refuses.
bool SetReadOnly(const std::wstring& path, bool read_only);

}  // namespace qv

#endif  // QV_COMMON_PLATFORM_WIN32_READ_ONLY_H_
