#include <io.h>
#include <windows.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include "common/platform/terminal_device.h"
#include "common/platform/undo_on_interrupt.h"
#include "common/platform/win32_console_screen.h"
#include "common/platform/win32_interrupt_lock.h"

namespace qv {
namespace {

// A console screen buffer, on which the view is drawn through the console's own API
// (Win32ConsoleScreen) on every console, rather than with escape sequences where a console
// would take them: the API is the one way that every Windows console shows the same
// (Windows 7 and 8.1 refuse the escapes; the legacy console and Wine's take them and show
// them as text or count them as columns; Windows Terminal, behind a console of its own,
// shows what the API draws too), so there is nothing to detect and no console left out.
// The cost is the console's sixteen colours. The view gets a screen buffer of its own, so
// the console's text and colours are left as they were; they are shown again on every end:
// Leave, and an interruption (Ctrl+C, Ctrl+Break, the window closed).
class Win32TerminalDevice : public TerminalDevice {
 public:
  explicit Win32TerminalDevice(int fd)
      : fd_(fd), out_(reinterpret_cast<HANDLE>(_get_osfhandle(fd))), is_console_(IsConsole(out_)) {
    if (is_console_) screen_.emplace(out_);
  }
  ~Win32TerminalDevice() override = default;

  bool IsTerminal() const override { return is_console_; }

  std::optional<TerminalSize> Size() const override {
    if (!screen_) return std::nullopt;
    const COORD size = screen_->WindowSize();
    if (size.X <= 0 || size.Y <= 0) return std::nullopt;
    return TerminalSize{size.X, size.Y};
  }

  void Write(std::string_view bytes) override {
    if (!screen_) return;
    ConsoleWriteGuard writing;
    screen_->Write(bytes);
  }

  void Enter(std::string_view enter, std::string_view) override {
    if (!screen_) return;
    {
      // Made before anything changes: an interruption shows the console's own screen again,
      // with its mode, colours and cursor.
      InterruptLock lock;
      keep_console_.emplace(UndoOnInterrupt::KeepTerminalMode{fd_});
    }
    Write(enter);
  }

  void Leave(std::string_view leave) override {
    if (!screen_) return;
    Write(leave);
    InterruptLock lock;
    screen_->Leave();
    keep_console_.reset();
  }

 private:
  static bool IsConsole(HANDLE out) {
    DWORD mode;
    CONSOLE_SCREEN_BUFFER_INFO info;
    return out != INVALID_HANDLE_VALUE && GetConsoleMode(out, &mode) &&
           GetConsoleScreenBufferInfo(out, &info);
  }

  int fd_;
  HANDLE out_;  // standard output, which the process owns: not closed here
  bool is_console_;
  std::optional<Win32ConsoleScreen> screen_;     // set on a console
  std::optional<UndoOnInterrupt> keep_console_;  // set while the view is shown
};

}  // namespace

// The console screen buffer behind standard output, drawn on through the console's API.
std::unique_ptr<TerminalDevice> NewTerminalDevice() {
  return std::make_unique<Win32TerminalDevice>(_fileno(stdout));
}

}  // namespace qv
