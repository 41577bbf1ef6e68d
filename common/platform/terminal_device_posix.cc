/*
 * Drives a terminal through a file descriptor that it never closes. Enter registers the undo
 * before it writes, and Leave writes before it drops the undo, so an interruption while the view
 * is up always finds the undo in place.
 */
#include "common/platform/terminal_device_posix.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>

#include "common/platform/undo_on_interrupt.h"
#include "common/platform/write_all_posix.h"

namespace qv {
namespace {

class PosixTerminalDevice : public TerminalDevice {
 public:
  explicit PosixTerminalDevice(int fd) : fd_(fd) {}

  bool IsTerminal() const override { return isatty(fd_) == 1; }

  std::optional<TerminalSize> Size() const override {
    winsize size{};
    // The call can succeed with zeros where no size was ever set; that counts as unknown.
    if (ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
      return std::nullopt;
    }
    return TerminalSize{size.ws_col, size.ws_row};
  }

  void Write(std::string_view bytes) override {
    WriteAll(fd_, bytes);
    // After a stop the view comes back with what it last showed.
    if (restore_) restore_->SetAgain(enter_ + std::string(bytes));
  }

  void Enter(std::string_view enter, std::string_view leave) override {
    enter_.assign(enter);
    restore_.emplace(UndoOnInterrupt::WriteBytes{fd_, leave, enter});
    WriteAll(fd_, enter);
  }

  void Leave(std::string_view leave) override {
    WriteAll(fd_, leave);
    restore_.reset();
  }

 private:
  int fd_;
  // Kept so that Write can put it before the latest bytes: a stop has written the leave bytes, so
  // the view must be entered again first.
  std::string enter_;
  std::optional<UndoOnInterrupt> restore_;  // set while the view is on the screen
};

}  // namespace

std::unique_ptr<TerminalDevice> NewPosixTerminalDevice(int out_fd) {
  return std::make_unique<PosixTerminalDevice>(out_fd);
}

std::unique_ptr<TerminalDevice> NewTerminalDevice() {
  return NewPosixTerminalDevice(STDOUT_FILENO);
}

}  // namespace qv
