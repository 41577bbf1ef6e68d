#include <csignal>

#include "common/program/screenless_main.h"

namespace qv {

int RunScreenlessMain(std::string_view program, const std::function<int(FileSystem& files)>& run) {
  // A full disk and a closed pipe come back as errors instead of signals.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  return RunScreenlessWith(program, NewPosixFileSystem, run);
}

}  // namespace qv
