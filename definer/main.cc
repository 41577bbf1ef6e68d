// qvdefine: the shape definer, started by the kit's game engine in the kit's directory.

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string_view>

#include "common/program_main.h"
#include "definer/definer_run.h"

namespace {

// The temporary sprite file's name while it exists, for the signal handler alone.
char g_temporary[64];
volatile std::sig_atomic_t g_temporary_exists = 0;

// An interrupted run removes its temporary file, then ends as the signal demands.
extern "C" void RemoveTemporaryAndEnd(int signal_number) {
  if (g_temporary_exists) unlink(g_temporary);
  std::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

class SignalSafeWatcher : public qv::TemporaryFileWatcher {
 public:
  SignalSafeWatcher() {
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction action {};
      struct sigaction old {};
      sigaction(s, nullptr, &old);
      if (old.sa_handler == SIG_IGN) continue;  // an ignored signal stays ignored
      action.sa_handler = RemoveTemporaryAndEnd;
      sigemptyset(&action.sa_mask);
      sigaction(s, &action, nullptr);
    }
  }
  void MayExist(std::string_view name) override {
    const std::size_t n = std::min(name.size(), sizeof g_temporary - 1);
    std::memcpy(g_temporary, name.data(), n);
    g_temporary[n] = '\0';
    g_temporary_exists = 1;
  }
  void Gone(std::string_view) override { g_temporary_exists = 0; }
};

}  // namespace

int main() {
  SignalSafeWatcher watcher;
  return qv::RunProgramMain("QVDEFINE", [&](qv::Console& console, qv::FileSystem& files) {
    qv::DefinerPlatform platform{files, console, stderr, &watcher};
    return qv::RunDefiner(platform);
  });
}
