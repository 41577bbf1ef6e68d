#include <windows.h>

#include <cstdio>

#include "common/program/screenless_main.h"

namespace qv {

int RunScreenlessMain(std::string_view program, const ScreenlessRun& run) {
  // Failures come back as errors, never as a dialog box waiting for somebody.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  ProgramPlatform platform = NewSystemPlatform();
  return RunScreenlessWith(program, platform, run);
}

}  // namespace qv
