/*
 * Runs one program from signal set-up to exit status. The environment is read before any display
 * exists, so its error goes to stderr as plain text; a RunTimeError thrown later ends the console
 * first and is then reported.
 */
#include <csignal>
#include <cstdio>
#include <string>

#include "common/ascii_case.h"
#include "common/fatal_error_report.h"
#include "common/keyboard.h"
#include "common/program_environment.h"
#include "common/program_main.h"
#include "common/run_time_error.h"

namespace qv {

int RunProgramMain(std::string_view program,
                   const std::function<int(Console& console, FileSystem& files)>& run) {
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  const std::string name = LowerAscii(program);

  auto read = ReadProgramEnvironment();
  if (auto* error = std::get_if<std::string>(&read)) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), error->c_str());
    return kEnvironmentErrorExitStatus;
  }
  ProgramEnvironment& environment = std::get<ProgramEnvironment>(read);
  auto keyboard = NewPosixKeyboard(0);
  Display display(environment.start_mode);
  // The console holds references to all three, so they are declared before it and outlive it.
  Console console(display, *environment.sink, *keyboard);
  try {
    auto files = NewPosixFileSystem();
    return run(console, *files);
  } catch (const RunTimeError& error) {
    // Shows the last picture and restores the start mode before the report is written.
    console.End();
    ReportFatalError(stdout, stderr, *keyboard, program, name + "/start", error);
    return kFatalErrorExitStatus;
  }
}

}  // namespace qv
