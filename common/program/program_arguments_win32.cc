#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "common/platform/win32_text.h"
#include "common/program/program_arguments.h"

namespace qv {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // Only when the system cannot split its own command line (out of memory): the C
  // runtime's split, in the ANSI code page, is all there is.
  if (wide == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
  LocalFree(wide);
  return arguments;
}

}  // namespace qv
