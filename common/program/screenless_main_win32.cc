#include <windows.h>

#include "common/program/screenless_main.h"

namespace qv {

int RunScreenlessMain(std::string_view program, const std::function<int(FileSystem& files)>& run) {
  // Failures come back as errors, never as a dialog box waiting for somebody.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  return RunScreenlessWith(program, NewWin32FileSystem, run);
}

}  // namespace qv
