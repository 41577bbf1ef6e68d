#include "common/platform/keyboard_posix.h"

#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "common/platform/undo_on_interrupt.h"

namespace qv {
namespace {

// Waits until `fd` has a byte to read, is at its end, or is closed or broken, so that no
// input that can never come holds the program. select, not poll: Darwin's poll does not
// work on terminals. A descriptor select cannot watch (beyond FD_SETSIZE; standard input
// never is) is not waited on.
void WaitReadable(int fd) {
  if (fd < 0 || fd >= FD_SETSIZE) return;
  for (;;) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    if (select(fd + 1, &readable, nullptr, nullptr, nullptr) >= 0 || errno != EINTR) return;
  }
}

// A terminal switched to key-at-a-time input without echo for the life of the instance,
// and put back with TCSANOW (not TCSAFLUSH), so a key pressed meanwhile stays queued.
// An interruption of the program puts it back too.
class KeyAtATime {
 public:
  KeyAtATime(int fd, const termios& saved)
      : fd_(fd), saved_(saved), restore_(UndoOnInterrupt::KeepTerminalMode{fd}) {
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(fd_, TCSANOW, &raw);
  }
  ~KeyAtATime() { tcsetattr(fd_, TCSANOW, &saved_); }
  KeyAtATime(const KeyAtATime&) = delete;
  KeyAtATime& operator=(const KeyAtATime&) = delete;

 private:
  int fd_;
  termios saved_;
  UndoOnInterrupt restore_;
};

class PosixKeyboard : public Keyboard {
 public:
  explicit PosixKeyboard(int fd) : fd_(fd) {}

  void WaitForKey() override {
    std::optional<KeyAtATime> mode;
    if (termios saved; isatty(fd_) && tcgetattr(fd_, &saved) == 0) mode.emplace(fd_, saved);
    WaitReadable(fd_);
  }

  void ReadKey() override {
    std::optional<KeyAtATime> mode;
    if (termios saved; isatty(fd_) && tcgetattr(fd_, &saved) == 0) mode.emplace(fd_, saved);
    char key;
    while (read(fd_, &key, 1) < 0 && errno == EINTR) {
    }
  }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<Keyboard> NewPosixKeyboard(int in_fd) {
  return std::make_unique<PosixKeyboard>(in_fd);
}

std::unique_ptr<Keyboard> NewKeyboard() { return NewPosixKeyboard(STDIN_FILENO); }

}  // namespace qv
