#include <csignal>

#include "common/program/screenless_main.h"

namespace qv {

int RunScreenlessMain(std::string_view program, const ScreenlessRun& run) {
  // A full disk and a closed pipe come back as errors instead of signals.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  ProgramPlatform platform = NewSystemPlatform();
  return RunScreenlessWith(program, platform, run);
}

}  // namespace qv
