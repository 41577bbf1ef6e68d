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
    // A server or share that cannot be reached: the path leads nowhere.
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_NETWORK_UNREACHABLE:
    case ERROR_HOST_UNREACHABLE:
    case ERROR_REM_NOT_LIST:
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
    case ERROR_NOT_ENOUGH_QUOTA:
    case ERROR_NO_SYSTEM_RESOURCES:
    case ERROR_NONPAGED_SYSTEM_RESOURCES:
    case ERROR_PAGED_SYSTEM_RESOURCES:
    case ERROR_WORKING_SET_QUOTA:
    case ERROR_COMMITMENT_LIMIT:
      return ErrorCode::kOutOfMemory;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
    // A drive without its medium, or a device gone: the nearest is the device's failure.
    case ERROR_NOT_READY:
    case ERROR_NO_MEDIA_IN_DRIVE:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEV_NOT_EXIST:
    // A network connection lost or failing in the middle of the work.
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_BAD_NET_RESP:
    case ERROR_NET_WRITE_FAULT:
    case ERROR_NETWORK_BUSY:
    case ERROR_SEM_TIMEOUT:
      return ErrorCode::kDeviceIoError;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return ErrorCode::kBadFileName;
    // A name or a handle that the call would not take.
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_HANDLE:
      return ErrorCode::kBadFileNameOrNumber;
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
