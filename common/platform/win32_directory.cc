#include "common/platform/win32_directory.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

#include "common/platform/win32_error.h"
#include "common/platform/win32_text.h"
#include "common/runtime/ascii_case.h"
#include "common/runtime/run_time_error.h"

namespace qv {
namespace {

// The names Windows takes as devices in any directory, whatever the extension.
bool IsDeviceName(std::string_view name) {
  std::string base = LowerAscii(name.substr(0, name.find('.')));
  while (!base.empty() && (base.back() == ' ')) base.pop_back();
  static constexpr std::array<std::string_view, 6> kDevices = {"con", "prn",    "aux",
                                                               "nul", "conin$", "conout$"};
  for (std::string_view device : kDevices) {
    if (base == device) return true;
  }
  return base.size() == 4 && (base.starts_with("com") || base.starts_with("lpt")) &&
         base[3] >= '1' && base[3] <= '9';
}

bool IsBadName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return true;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // Directory parts, a drive or stream (':'), wildcards and the characters Windows
    // refuses in a name.
    if (byte < 0x20 || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) {
      return true;
    }
  }
  // Windows drops trailing dots and blanks, so such a name would reach another file.
  return name.back() == '.' || name.back() == ' ' || IsDeviceName(name);
}

// A path that the system gives in a buffer of a size it tells: `get(buffer, size)` returns
// the length written, or the size needed when the buffer is too small, 0 on failure.
template <typename Get>
std::optional<std::wstring> SystemPath(Get get) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = get(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(length + 1);
  }
}

std::optional<std::wstring> FinalPath(HANDLE handle, DWORD volume_form) {
  return SystemPath([&](wchar_t* buffer, DWORD size) {
    return GetFinalPathNameByHandleW(handle, buffer, size, FILE_NAME_NORMALIZED | volume_form);
  });
}

std::optional<std::wstring> FullPath(const wchar_t* name) {
  return SystemPath(
      [&](wchar_t* buffer, DWORD size) { return GetFullPathNameW(name, size, buffer, nullptr); });
}

}  // namespace

std::wstring LiteralDirectoryPrefix(std::wstring_view path) {
  std::wstring prefix;
  if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\")) {
    prefix = L"\\\\?\\" + std::wstring(path.substr(4));
  } else if (path.starts_with(L"\\\\")) {
    prefix = L"\\\\?\\UNC\\" + std::wstring(path.substr(2));  // \\server\share
  } else {
    prefix = L"\\\\?\\" + std::wstring(path);
  }
  if (!prefix.ends_with(L'\\')) prefix += L'\\';
  return prefix;
}

bool IsLinkOrSpecialReparseTag(DWORD tag) {
  // Not in every SDK's headers: a socket, and the Linux subsystem's pipes and devices.
  constexpr DWORD kSpecialTags[] = {0x80000023, 0x80000024, 0x80000025, 0x80000026};
  if (IsReparseTagNameSurrogate(tag)) return true;
  return std::find(std::begin(kSpecialTags), std::end(kSpecialTags), tag) != std::end(kSpecialTags);
}

bool IsPlainFile(DWORD attributes, DWORD reparse_tag) {
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return false;
  return !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !IsLinkOrSpecialReparseTag(reparse_tag);
}

bool IsPlainFile(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO info;
  return GetFileType(handle) == FILE_TYPE_DISK &&
         GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info) &&
         IsPlainFile(info.FileAttributes, info.ReparseTag);
}

Win32Directory::Win32Directory()
    : handle_(CreateFileW(L".", FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)) {
  if (!handle_.valid()) throw WindowsError(GetLastError(), "the current directory");
  // The path of the directory held open, by its drive letter; on a volume that has none, by
  // the volume's name; and where the file system cannot tell (some network file systems),
  // the current directory's path as the process knows it. The directory cannot move
  // while it is held, so that path still names it.
  std::optional<std::wstring> path = FinalPath(handle_.get(), VOLUME_NAME_DOS);
  if (!path) path = FinalPath(handle_.get(), VOLUME_NAME_GUID);
  if (!path) path = FullPath(L".");
  if (!path) throw WindowsError(GetLastError(), "the current directory");
  prefix_ = LiteralDirectoryPrefix(*path);
}

bool Win32Directory::IsPlainName(std::string_view name) { return !IsBadName(name); }

std::wstring Win32Directory::Path(std::string_view name) const {
  if (IsBadName(name)) throw RunTimeError(ErrorCode::kBadFileName, std::string(name));
  return prefix_ + WideFromUtf8(name);
}

std::string Win32Directory::Resolve(std::string_view name) const {
  const std::wstring path = Path(name);
  WIN32_FILE_ATTRIBUTE_DATA data;
  // Only a directory that tells case apart misses a name that another case would find.
  if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
      GetLastError() != ERROR_FILE_NOT_FOUND) {
    return std::string(name);
  }
  return FindIgnoringCase(name).value_or(std::string(name));
}

std::optional<std::string> Win32Directory::FindIgnoringCase(std::string_view name) const {
  WIN32_FIND_DATAW entry;
  const HANDLE find = FindFirstFileExW((prefix_ + L"*").c_str(), FindExInfoBasic, &entry,
                                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<std::string> found;
  do {
    const std::string candidate = Utf8FromWide(entry.cFileName);
    if (candidate != name && EqualIgnoringAsciiCase(candidate, name) &&
        (!found || candidate < *found)) {
      found = candidate;
    }
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return found;
}

std::optional<Win32Directory::EntryAttributes> Win32Directory::Attributes(
    const std::wstring& path) const {
  EntryAttributes entry{{}, 0};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &entry.data)) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
    throw WindowsError(error, Utf8FromWide(path.substr(path.find_last_of(L'\\') + 1)));
  }
  if (entry.data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // The tag tells a link from a file whose data a driver keeps elsewhere. An entry whose
    // tag cannot be read counts as a link.
    ScopedHandle handle(
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    FILE_ATTRIBUTE_TAG_INFO info;
    entry.reparse_tag =
        handle.valid() &&
                GetFileInformationByHandleEx(handle.get(), FileAttributeTagInfo, &info, sizeof info)
            ? info.ReparseTag
            : IO_REPARSE_TAG_SYMLINK;
  }
  return entry;
}

}  // namespace qv
