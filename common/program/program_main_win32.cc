#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "common/platform/keyboard.h"
#include "common/program/program_main.h"

namespace qv {

int RunProgramMain(std::string_view program,
                   const std::function<int(Console& console, FileSystem& files)>& run) {
  // Failures come back as errors, never as a dialog box waiting for somebody.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // Every byte as written: no line end becomes CR LF on the way out.
  for (std::FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
  auto keyboard = NewWin32Keyboard(GetStdHandle(STD_INPUT_HANDLE));
  return RunProgramWith(program, *keyboard, NewWin32FileSystem, run);
}

}  // namespace qv
