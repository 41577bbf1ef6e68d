#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/platform/undo_on_interrupt.h"
#include "common/platform/write_all_posix.h"

namespace qv {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

enum class Kind { kWriteBytes, kTerminalMode, kRemoveFile };

struct Undo {
  int id;
  Kind kind;
  int fd;  // the terminal, or the directory of the file to remove
  termios attributes;
  termios at_stop;                             // the terminal's mode when the program was stopped
  char bytes[UndoOnInterrupt::kMaxBytes + 1];  // the bytes, or the file name with its NUL
  std::size_t length;
  const char* again;  // written after a stop; owned by the instance
  std::size_t again_length;
};

// A signal handler can reach nothing but static storage, so what it undoes lives here,
// newest last. Changed only with the signals blocked.
Undo g_undos[UndoOnInterrupt::kMaxInstances];
volatile sig_atomic_t g_undo_count = 0;
struct sigaction g_previous[kSignalCount];
bool g_handled[kSignalCount];
struct sigaction g_previous_stop;
bool g_stop_handled = false;
int g_next_id = 0;

void OnSignal(int signal_number) {
  const int saved_errno = errno;
  for (int i = g_undo_count - 1; i >= 0; --i) {
    const Undo& undo = g_undos[i];
    switch (undo.kind) {
      case Kind::kWriteBytes:
        WriteAll(undo.fd, std::string_view(undo.bytes, undo.length));
        break;
      case Kind::kTerminalMode:
        tcsetattr(undo.fd, TCSANOW, &undo.attributes);
        break;
      case Kind::kRemoveFile:
        unlinkat(undo.fd, undo.bytes, 0);
        break;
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

void OnStop(int signal_number);

struct sigaction StopAction() {
  struct sigaction action {};
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  for (int s : kSignals) sigaddset(&action.sa_mask, s);
  return action;
}

// Gives the terminal back, stops as the signal asks, and on continuing takes it again.
void OnStop(int signal_number) {
  const int saved_errno = errno;
  for (int i = g_undo_count - 1; i >= 0; --i) {
    Undo& undo = g_undos[i];
    if (undo.kind == Kind::kWriteBytes) {
      WriteAll(undo.fd, std::string_view(undo.bytes, undo.length));
    } else if (undo.kind == Kind::kTerminalMode && tcgetattr(undo.fd, &undo.at_stop) == 0) {
      tcsetattr(undo.fd, TCSANOW, &undo.attributes);
    }
  }
  sigaction(signal_number, &g_previous_stop, nullptr);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, signal_number);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(signal_number);  // stopped here until SIGCONT
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  const struct sigaction action = StopAction();
  sigaction(signal_number, &action, nullptr);
  for (int i = 0; i < g_undo_count; ++i) {
    const Undo& undo = g_undos[i];
    if (undo.kind == Kind::kTerminalMode) {
      tcsetattr(undo.fd, TCSANOW, &undo.at_stop);
    } else if (undo.kind == Kind::kWriteBytes && undo.again) {
      WriteAll(undo.fd, std::string_view(undo.again, undo.again_length));
    }
  }
  errno = saved_errno;
}

class BlockedSignals {
 public:
  BlockedSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kSignals) sigaddset(&set, s);
    sigaddset(&set, SIGTSTP);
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
  for (int s : kSignals) sigaddset(&action.sa_mask, s);
  sigaddset(&action.sa_mask, SIGTSTP);
  for (int k = 0; k < kSignalCount; ++k) {
    sigaction(kSignals[k], nullptr, &g_previous[k]);
    g_handled[k] = g_previous[k].sa_handler != SIG_IGN;
    if (g_handled[k]) sigaction(kSignals[k], &action, nullptr);
  }
  sigaction(SIGTSTP, nullptr, &g_previous_stop);
  g_stop_handled = g_previous_stop.sa_handler != SIG_IGN;
  if (g_stop_handled) {
    const struct sigaction stop = StopAction();
    sigaction(SIGTSTP, &stop, nullptr);
  }
}

void UninstallHandlers() {
  for (int k = 0; k < kSignalCount; ++k) {
    if (g_handled[k]) sigaction(kSignals[k], &g_previous[k], nullptr);
  }
  if (g_stop_handled) sigaction(SIGTSTP, &g_previous_stop, nullptr);
}

// Adds `undo` (its id set here) and returns its id, or -1 when there is no room.
int Push(Undo undo) {
  BlockedSignals blocked;
  if (g_undo_count == UndoOnInterrupt::kMaxInstances) return -1;
  undo.id = g_next_id++;
  g_undos[g_undo_count] = undo;
  g_undo_count = g_undo_count + 1;
  if (g_undo_count == 1) InstallHandlers();
  return undo.id;
}

// Takes the undo `id` off the list and returns it.
Undo Remove(int id) {
  BlockedSignals blocked;
  int count = g_undo_count;
  for (int i = 0; i < count; ++i) {
    if (g_undos[i].id != id) continue;
    const Undo removed = g_undos[i];
    for (int j = i; j + 1 < count; ++j) g_undos[j] = g_undos[j + 1];
    g_undo_count = --count;
    if (count == 0) UninstallHandlers();
    return removed;
  }
  return Undo{};
}

bool IsPlainName(std::string_view name) {
  return !name.empty() && name.size() <= UndoOnInterrupt::kMaxBytes && name != "." &&
         name != ".." && name.find_first_of(std::string_view("/\\\0", 3)) == name.npos;
}

}  // namespace

UndoOnInterrupt::UndoOnInterrupt(WriteBytes what) : again_(what.again) {
  Undo undo{};
  undo.kind = Kind::kWriteBytes;
  undo.fd = what.fd;
  undo.length = std::min(what.bytes.size(), kMaxBytes);
  std::memcpy(undo.bytes, what.bytes.data(), undo.length);
  undo.again = again_.data();
  undo.again_length = again_.size();
  id_ = Push(undo);
}

void UndoOnInterrupt::SetAgain(std::string_view again) {
  if (id_ < 0) return;
  BlockedSignals blocked;
  again_.assign(again);
  for (int i = 0; i < g_undo_count; ++i) {
    if (g_undos[i].id != id_) continue;
    g_undos[i].again = again_.data();
    g_undos[i].again_length = again_.size();
  }
}

UndoOnInterrupt::UndoOnInterrupt(KeepTerminalMode what) {
  Undo undo{};
  undo.kind = Kind::kTerminalMode;
  undo.fd = what.fd;
  id_ = tcgetattr(what.fd, &undo.attributes) == 0 ? Push(undo) : -1;
}

UndoOnInterrupt::UndoOnInterrupt(RemoveFile what) : id_(-1) {
  if (!IsPlainName(what.name)) return;
  Undo undo{};
  undo.kind = Kind::kRemoveFile;
  // The directory is held open, so the name is removed there even if the current
  // directory changes meanwhile.
  undo.fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (undo.fd < 0) return;
  std::memcpy(undo.bytes, what.name.data(), what.name.size());
  undo.bytes[what.name.size()] = '\0';
  id_ = Push(undo);
  if (id_ < 0) close(undo.fd);
}

UndoOnInterrupt::~UndoOnInterrupt() {
  if (id_ < 0) return;
  const Undo undo = Remove(id_);
  if (undo.kind == Kind::kRemoveFile) close(undo.fd);
}

}  // namespace qv
