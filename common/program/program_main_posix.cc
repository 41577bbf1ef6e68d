#include <csignal>

#include "common/platform/keyboard.h"
#include "common/program/program_main.h"

namespace qv {

int RunProgramMain(std::string_view program,
                   const std::function<int(Console& console, FileSystem& files)>& run) {
  // A full disk and a closed pipe come back as errors instead of signals.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  auto keyboard = NewPosixKeyboard(0);
  return RunProgramWith(program, *keyboard, NewPosixFileSystem, run);
}

}  // namespace qv
