/*
 * Opens the file services inside the try block, so that a RunTimeError from the opening and one
 * from the run itself end in the same message and status.
 */
#include "common/program/screenless_main.h"

#include <cstdio>
#include <string>

#include "common/runtime/ascii_case.h"
#include "common/runtime/run_time_error.h"

namespace qv {

int RunScreenlessWith(std::string_view program, ProgramPlatform& platform,
                      const ScreenlessRun& run) {
  try {
    auto files = platform.open_files();
    return run(*files, platform);
  } catch (const RunTimeError& error) {
    std::fprintf(platform.diagnostics, "%s: %s\n", LowerAscii(program).c_str(), error.what());
    return kScreenlessFailureExitStatus;
  }
}

}  // namespace qv
