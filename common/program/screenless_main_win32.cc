#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "common/program/screenless_main.h"

namespace qv {

int RunScreenlessMain(std::string_view program, const ScreenlessRun& run) {
  // Failures come back as errors, never as a dialog box waiting for somebody.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // The same bytes as on other systems: no line end becomes CR LF on the way out.
  for (std::FILE* stream : {stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
  ProgramPlatform platform = NewSystemPlatform();
  return RunScreenlessWith(program, platform, run);
}

}  // namespace qv
