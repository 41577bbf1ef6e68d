#include <windows.h>

#include <cstdlib>
#include <string_view>

#include "common/program_environment.h"
#include "common/win32_text.h"

namespace qv {
namespace {

std::optional<std::string> Variable(const char* name) {
  // The environment block's own (wide) text, so that a path setting keeps every character.
  const wchar_t* value = _wgetenv(WideFromUtf8(name).c_str());
  return value ? std::optional<std::string>(Utf8FromWide(value)) : std::nullopt;
}

}  // namespace

std::variant<ProgramEnvironment, std::string> ReadProgramEnvironment() {
  DWORD mode;
  // The console API tells a console from a file or a device such as NUL.
  const bool out_is_console = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
  return ProgramEnvironmentFrom(
      [](const char* name) -> std::optional<std::string> {
        // A console with virtual-terminal processing shows 24-bit colour; TERM is seldom set.
        if (std::string_view(name) == "COLORTERM" && !Variable("TERM") && !Variable(name)) {
          return "truecolor";
        }
        return Variable(name);
      },
      out_is_console);
}

}  // namespace qv
