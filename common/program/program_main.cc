#include "common/program/program_main.h"

#include <cstdio>
#include <string>

#include "common/program/fatal_error_report.h"
#include "common/program/program_environment.h"
#include "common/runtime/ascii_case.h"
#include "common/runtime/run_time_error.h"

namespace qv {

int RunProgramWith(std::string_view program, ProgramPlatform& platform, const ProgramRun& run) {
  const std::string name = LowerAscii(program);
  auto read = ProgramEnvironmentFrom(platform);
  if (auto* error = std::get_if<std::string>(&read)) {
    std::fprintf(platform.diagnostics, "%s: %s\n", name.c_str(), error->c_str());
    return kEnvironmentErrorExitStatus;
  }
  ProgramEnvironment& environment = std::get<ProgramEnvironment>(read);
  Display display(environment.start_mode);
  Console console(display, *environment.sink, *platform.keyboard);
  try {
    auto files = platform.open_files();
    return run(console, *files, platform);
  } catch (const RunTimeError& error) {
    console.End();
    ReportFatalError(platform.out, platform.diagnostics, *platform.keyboard, program,
                     name + "/start", error);
    return kFatalErrorExitStatus;
  }
}

}  // namespace qv
