#include "common/platform/win32_error.h"

#include <windows.h>

#include "common/platform/win32_text.h"

namespace qv {
namespace {

// Not in every SDK's headers.
constexpr unsigned long kErrorDiskQuotaExceeded = 1295;

ErrorCode CodeFor(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return ErrorCode::kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return ErrorCode::kPathNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:  // another program holds the file
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
      return ErrorCode::kPermissionDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kErrorDiskQuotaExceeded:
    case ERROR_FILE_TOO_LARGE:
      return ErrorCode::kDiskFull;
    case ERROR_TOO_MANY_OPEN_FILES:
      return ErrorCode::kTooManyFiles;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ErrorCode::kOutOfMemory;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
      return ErrorCode::kDeviceIoError;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return ErrorCode::kBadFileName;
    default:  // a directory, an existing name, a device: the name is not a usable file
      return ErrorCode::kPathFileAccessError;
  }
}

}  // namespace

std::string WindowsErrorText(unsigned long code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = length ? Utf8FromWide(std::wstring_view(buffer, length)) : "";
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  if (text.empty()) text = "Windows error " + std::to_string(code);
  return text;
}

RunTimeError WindowsError(unsigned long code, std::string context) {
  context += context.empty() ? "" : ": ";
  context += WindowsErrorText(code);
  return RunTimeError(CodeFor(code), std::move(context));
}

}  // namespace qv
