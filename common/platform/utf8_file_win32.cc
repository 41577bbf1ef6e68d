#include <windows.h>

#include <cstdio>

#include "common/platform/utf8_file.h"
#include "common/platform/win32_error.h"
#include "common/platform/win32_text.h"

namespace qv {

std::FILE* OpenForReading(const std::string& path) {
  return _wfopen(WideFromUtf8(path).c_str(), L"rb");
}

std::FILE* OpenForWriting(const std::string& path) {
  return _wfopen(WideFromUtf8(path).c_str(), L"wb");
}

std::variant<std::monostate, std::string> RenameReplacing(const std::string& from,
                                                          const std::string& to) {
  if (MoveFileExW(WideFromUtf8(from).c_str(), WideFromUtf8(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING)) {
    return std::monostate{};
  }
  return WindowsErrorText(GetLastError());
}

void RemoveFile(const std::string& path) { DeleteFileW(WideFromUtf8(path).c_str()); }

}  // namespace qv
