#ifndef QV_COMMON_PLATFORM_REPLACEMENT_FILE_WIN32_H_
#define QV_COMMON_PLATFORM_REPLACEMENT_FILE_WIN32_H_

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "common/platform/win32_handle.h"

namespace qv {

// The Windows side of replacement files (replacement_file.h), for the file services of the
// kit's directory and the replacement of a file anywhere. `directory` is a directory's
// path ending in a backslash; names are UTF-8. Nothing here throws or follows a reparse
// point.

// Removes the temporary files of `target` in `directory` that no live process holds, then
// creates one of its own there (CREATE_NEW), open for writing, shared for reading and
// deleting only, and locked (LockFileEx). `before_create` is called with each name just
// before it is created. Returns the handle with the name in `name`, or an invalid handle
// with the cause in `error`.
ScopedHandle CreateLockedTemporary(const std::wstring& directory, std::string_view target,
                                   std::string& name, DWORD& error,
                                   const std::function<void(const std::string&)>& before_create);

// Renames the complete, flushed temporary file `handle`, named `name`, to `target` while it
// is still open and locked. Returns ERROR_SUCCESS once renamed, else the cause, and then
// nothing was renamed.
DWORD PutTemporaryInPlace(HANDLE handle, const std::wstring& directory, const std::string& name,
                          const std::string& target);

// Removes the temporary file `handle`, which stays open until the caller closes it.
void RemoveOwnTemporary(HANDLE handle);

}  // namespace qv

#endif  // QV_COMMON_PLATFORM_REPLACEMENT_FILE_WIN32_H_
