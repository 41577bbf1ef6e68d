/*
 * Keeps a small stack of undo steps in static storage and runs them newest first when one of three
 * signals arrives, then lets the signal take its earlier action. A constructor pushes a step and
 * the destructor removes it by id. The first step in installs the handlers and the last one out
 * puts the previous actions back.
 */
#include "common/signal_restore_posix.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qv {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
constexpr int kMaxUndos = 4;

// has_attributes tells which kind of step this is: terminal attributes, or the first `length` of
// `bytes`. The id stays with the step when Remove moves it to another slot.
struct Undo {
  int id;
  int fd;
  bool has_attributes;
  termios attributes;
  char bytes[SignalRestore::kMaxBytes];
  std::size_t length;
};

// A signal handler can reach nothing but static storage, so what it undoes lives here,
// newest last. Changed only with the signals blocked.
Undo g_undos[kMaxUndos];
volatile sig_atomic_t g_undo_count = 0;
struct sigaction g_previous[kSignalCount];
bool g_handled[kSignalCount];
int g_next_id = 0;

void OnSignal(int signal_number) {
  const int saved_errno = errno;
  for (int i = g_undo_count - 1; i >= 0; --i) {
    const Undo& undo = g_undos[i];
    if (undo.has_attributes) {
      tcsetattr(undo.fd, TCSANOW, &undo.attributes);
      continue;
    }
    for (std::size_t done = 0; done < undo.length;) {
      // A write may take only part of the bytes, so the loop goes on from `done`. An interrupted
      // write is tried again; another failure gives up this step only, and the older ones still
      // run.
      const ssize_t n = write(undo.fd, undo.bytes + done, undo.length - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
  // The signal is blocked while this handler runs: raised again, it arrives on return
  // and meets the action it had before.
  for (int k = 0; k < kSignalCount; ++k) {
    if (kSignals[k] == signal_number) sigaction(signal_number, &g_previous[k], nullptr);
  }
  raise(signal_number);
  errno = saved_errno;
}

class BlockedSignals {
 public:
  // The old mask is kept and put back whole, so a signal that the caller had already blocked stays
  // blocked afterwards.
  BlockedSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kSignals) sigaddset(&set, s);
    sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~BlockedSignals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  BlockedSignals(const BlockedSignals&) = delete;
  BlockedSignals& operator=(const BlockedSignals&) = delete;

 private:
  sigset_t previous_;
};

void InstallHandlers() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // All three are blocked during the handler, so that a second signal cannot start the undo again
  // halfway through.
  for (int s : kSignals) sigaddset(&action.sa_mask, s);
  for (int k = 0; k < kSignalCount; ++k) {
    // Looked up before anything is changed: an ignored signal is left alone and is skipped again
    // on uninstalling.
    sigaction(kSignals[k], nullptr, &g_previous[k]);
    g_handled[k] = g_previous[k].sa_handler != SIG_IGN;
    if (g_handled[k]) sigaction(kSignals[k], &action, nullptr);
  }
}

void UninstallHandlers() {
  for (int k = 0; k < kSignalCount; ++k) {
    if (g_handled[k]) sigaction(kSignals[k], &g_previous[k], nullptr);
  }
}

// Adds `undo` (its id set here) and returns its id, or -1 when there is no room.
int Push(Undo undo) {
  BlockedSignals blocked;
  if (g_undo_count == kMaxUndos) return -1;
  undo.id = g_next_id++;
  g_undos[g_undo_count] = undo;
  g_undo_count = g_undo_count + 1;
  if (g_undo_count == 1) InstallHandlers();
  return undo.id;
}

void Remove(int id) {
  BlockedSignals blocked;
  int count = g_undo_count;
  for (int i = 0; i < count; ++i) {
    if (g_undos[i].id != id) continue;
    // Closing the gap keeps newest last, even when a step other than the newest goes.
    for (int j = i; j + 1 < count; ++j) g_undos[j] = g_undos[j + 1];
    g_undo_count = --count;
    if (count == 0) UninstallHandlers();
    return;
  }
}

}  // namespace

SignalRestore::SignalRestore(WriteOnSignal what) {
  Undo undo{};
  undo.fd = what.fd;
  undo.length = std::min(what.bytes.size(), kMaxBytes);
  std::memcpy(undo.bytes, what.bytes.data(), undo.length);
  id_ = Push(undo);
}

SignalRestore::SignalRestore(KeepTerminalAttributes what) {
  Undo undo{};
  undo.fd = what.fd;
  undo.has_attributes = true;
  // A failed tcgetattr leaves id -1, which the destructor skips.
  id_ = tcgetattr(what.fd, &undo.attributes) == 0 ? Push(undo) : -1;
}

SignalRestore::~SignalRestore() {
  if (id_ >= 0) Remove(id_);
}

}  // namespace qv
