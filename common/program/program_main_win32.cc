#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "common/program/program_main.h"

namespace qv {

ProgramPlatform NewSystemPlatform() {
  return ProgramPlatform{
      .keyboard = NewWin32Keyboard(GetStdHandle(STD_INPUT_HANDLE)),
      .terminal = NewWin32TerminalDevice(_fileno(stdout)),
      .commands = NewWin32AttribCommand(),
      .open_files = NewWin32FileSystem,
      .environment = Win32EnvironmentVariable,
      .out = stdout,
      .diagnostics = stderr,
  };
}

int RunProgramMain(std::string_view program, const ProgramRun& run) {
  // Failures come back as errors, never as a dialog box waiting for somebody.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // Every byte as written: no line end becomes CR LF on the way out.
  for (std::FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
  ProgramPlatform platform = NewSystemPlatform();
  return RunProgramWith(program, platform, run);
}

}  // namespace qv
