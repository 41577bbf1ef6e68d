#include <csignal>
#include <cstdio>

#include "common/program/program_main.h"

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
  // A full disk and a closed pipe come back as errors instead of signals.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  ProgramPlatform platform = NewSystemPlatform();
  return RunProgramWith(program, platform, run);
}

}  // namespace qv
