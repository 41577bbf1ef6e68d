#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <memory>

#include "common/platform/win32_console_text_stream.h"
#include "common/program/program_main.h"

namespace qv {

ProgramPlatform NewSystemPlatform() {
  // Standard error on a console gets its text in UTF-16; to a pipe or a file it goes as the
  // UTF-8 bytes it is.
  std::shared_ptr<Win32ConsoleTextStream> console_text =
      Win32ConsoleTextStream::Open(GetStdHandle(STD_ERROR_HANDLE));
  std::FILE* diagnostics = console_text ? console_text->file() : stderr;
  return ProgramPlatform{
      .keyboard = NewKeyboard(),
      .terminal = NewTerminalDevice(),
      .commands = NewAttribCommand(),
      .open_files = NewFileSystem,
      .environment = ProcessEnvironmentVariable,
      .out = stdout,
      .diagnostics = diagnostics,
      .diagnostics_stream = std::move(console_text),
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
