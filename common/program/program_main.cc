#include "common/program/program_main.h"

#include <cstdio>
#include <string>

#include "common/runtime/ascii_case.h"
#include "common/program/fatal_error_report.h"
#include "common/program/program_environment.h"
#include "common/runtime/run_time_error.h"

namespace qv {

int RunProgramWith(std::string_view program, Keyboard& keyboard,
                   const std::function<std::unique_ptr<FileSystem>()>& open_files,
                   const std::function<int(Console& console, FileSystem& files)>& run) {
  const std::string name = LowerAscii(program);
  auto read = ReadProgramEnvironment();
  if (auto* error = std::get_if<std::string>(&read)) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), error->c_str());
    return kEnvironmentErrorExitStatus;
  }
  ProgramEnvironment& environment = std::get<ProgramEnvironment>(read);
  Display display(environment.start_mode);
  Console console(display, *environment.sink, keyboard);
  try {
    auto files = open_files();
    return run(console, *files);
  } catch (const RunTimeError& error) {
    console.End();
    ReportFatalError(stdout, stderr, keyboard, program, name + "/start", error);
    return kFatalErrorExitStatus;
  }
}

}  // namespace qv
