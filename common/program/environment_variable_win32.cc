#include <windows.h>

#include <optional>
#include <string>

#include "common/platform/win32_text.h"
#include "common/program/program_platform.h"

namespace qv {

// The environment block's own (wide) text, so that a path setting keeps every character.
// Not _wgetenv: in a program with main the C runtime makes its wide copy from the narrow
// one, which has lost what the ANSI code page has no character for. Every variable only as
// set, COLORTERM too: the view draws on a console in the console's sixteen colours, which
// is what an unset one means.
std::optional<std::string> ProcessEnvironmentVariable(const char* name) {
  const std::wstring wide_name = WideFromUtf8(name);
  std::wstring value(256, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length =
        GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    if (length < value.size()) {
      value.resize(length);
      return Utf8FromWide(value);
    }
    value.resize(length);  // the size it needs, its terminating null included
  }
}

}  // namespace qv
