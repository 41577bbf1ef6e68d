#include <cstdio>

#include "common/program/program_main.h"
#include "common/program/write_failures.h"

namespace qv {

ProgramPlatform NewSystemPlatform() {
  return ProgramPlatform{
      .keyboard = NewKeyboard(),
      .terminal = NewTerminalDevice(),
      .commands = NewAttribCommand(),
      .open_files = NewFileSystem,
      .environment = ProcessEnvironmentVariable,
      .out = stdout,
      .diagnostics = stderr,
      .diagnostics_stream = nullptr,
  };
}

int RunProgramMain(std::string_view program, const ProgramRun& run) {
  TakeWriteFailuresAsErrors(ClosedPipe::kIsAWriteError);
  ProgramPlatform platform = NewSystemPlatform();
  return RunProgramWith(program, platform, run);
}

}  // namespace qv
