#include "common/platform/win32_read_only.h"

#include <optional>

#include "common/platform/win32_directory.h"
#include "common/platform/win32_handle.h"

namespace qv {
namespace {

// `attributes` with FILE_ATTRIBUTE_READONLY set or cleared. FILE_ATTRIBUTE_NORMAL stands
// only alone, and zero would mean "leave the attributes as they are".
DWORD WithReadOnly(DWORD attributes, bool read_only) {
  attributes &= ~DWORD{FILE_ATTRIBUTE_NORMAL};
  attributes = read_only ? (attributes | FILE_ATTRIBUTE_READONLY)
                         : (attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

// Opens the entry at `path` itself (a reparse point is not followed) with `access`, and
// gives its attributes when it is a plain file with no other name: the attributes belong to
// the file, so through a hard link they would change a file perhaps outside the kit.
std::optional<DWORD> OpenPlain(const std::wstring& path, DWORD access, DWORD share,
                               ScopedHandle& handle) {
  handle =
      ScopedHandle(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  FILE_ATTRIBUTE_TAG_INFO info;
  BY_HANDLE_FILE_INFORMATION names;
  if (!handle.valid() ||
      !GetFileInformationByHandleEx(handle.get(), FileAttributeTagInfo, &info, sizeof info) ||
      !IsPlainFile(info.FileAttributes, info.ReparseTag) ||
      !GetFileInformationByHandle(handle.get(), &names) || names.nNumberOfLinks > 1) {
    return std::nullopt;
  }
  return info.FileAttributes;
}

}  // namespace

bool SetReadOnly(const std::wstring& path, bool read_only) {
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  ScopedHandle handle;
  if (OpenPlain(path, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll, handle)) {
    FILE_BASIC_INFO info;
    if (!GetFileInformationByHandleEx(handle.get(), FileBasicInfo, &info, sizeof info)) {
      return false;
    }
    const DWORD changed = WithReadOnly(info.FileAttributes, read_only);
    if (changed == info.FileAttributes) return true;
    info.FileAttributes = changed;
    // Zero times are left as they are.
    info.CreationTime.QuadPart = info.LastAccessTime.QuadPart = 0;
    info.LastWriteTime.QuadPart = info.ChangeTime.QuadPart = 0;
    if (SetFileInformationByHandle(handle.get(), FileBasicInfo, &info, sizeof info)) return true;
  } else if (handle.valid()) {
    return false;  // opened, and no plain file
  }
  // Some systems (Wine, for an ordinary user) refuse to open a read-only file for changing
  // its attributes, yet change them by name. The entry is opened for reading first, without
  // letting anyone delete or rename it while it is held, and checked to be a plain file: the
  // name then still stands for the entry checked.
  const auto attributes = OpenPlain(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, handle);
  if (!attributes) return false;
  const DWORD changed = WithReadOnly(*attributes, read_only);
  return changed == *attributes || SetFileAttributesW(path.c_str(), changed) != 0;
}

}  // namespace qv
