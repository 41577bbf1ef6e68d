#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <memory>

#include "common/platform/win32_console_text_stream.h"
#include "common/program/program_main.h"

namespace qv {

namespace {

// One rule for the text every program writes on Windows: the bytes as on other systems, each
// line ended by LF alone, so that a script, a comparison with a Linux run or a log reads the
// same; no CR is added on the way out. Set before main, so that no line (a usage line, a
// refused setting) goes out before it. Files whose format asks for CR LF write it themselves.
const bool kStandardStreamsAsBytes = [] {
  for (std::FILE* stream : {stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
  return true;
}();

}  // namespace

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
  // Every byte as typed or piped in: no CR LF becomes LF on the way in.
  _setmode(_fileno(stdin), _O_BINARY);
  ProgramPlatform platform = NewSystemPlatform();
  return RunProgramWith(program, platform, run);
}

}  // namespace qv
