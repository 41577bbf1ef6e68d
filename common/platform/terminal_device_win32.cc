#include <io.h>
#include <windows.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include "common/platform/terminal_device.h"
#include "common/platform/undo_on_interrupt.h"
#include "common/platform/win32_console_mode.h"
#include "common/platform/win32_interrupt_lock.h"

namespace qv {
namespace {

// A console screen buffer with virtual-terminal processing, so that the view's escape
// sequences work as on a terminal, and UTF-8 output. Its mode, code page and cursor are put
// back on every end: Leave, and an interruption (Ctrl+C, Ctrl+Break, the window closed). A
// console that refuses that set-up (older Windows, the legacy console) counts as no
// terminal, so the plain view is shown instead.
class Win32TerminalDevice : public TerminalDevice {
 public:
  explicit Win32TerminalDevice(int fd)
      : fd_(fd),
        out_(reinterpret_cast<HANDLE>(_get_osfhandle(fd))),
        console_(NewConsoleModeCalls(out_)),
        is_console_(out_ != INVALID_HANDLE_VALUE && ShowsVirtualTerminal(*console_)) {}
  ~Win32TerminalDevice() override = default;

  bool IsTerminal() const override { return is_console_; }

  std::optional<TerminalSize> Size() const override {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out_, &info)) return std::nullopt;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    if (columns <= 0 || rows <= 0) return std::nullopt;
    return TerminalSize{columns, rows};
  }

  void Write(std::string_view bytes) override {
    if (!is_console_) return;
    if (saved_) {
      WriteOut(bytes);
      return;
    }
    // Outside the view (the picture a program leaves when it never switched modes) the
    // escape sequences need the console's processing too, for this write only.
    const auto saved = EnterVirtualTerminal(*console_);
    if (!saved) return;
    WriteOut(bytes);
    RestoreConsoleMode(*console_, *saved);
  }

  void Enter(std::string_view enter, std::string_view leave) override {
    {
      // The console is set up whole or not at all before an interruption gives it back.
      InterruptLock lock;
      have_cursor_ = GetConsoleCursorInfo(out_, &saved_cursor_) != 0;
      // Made before anything changes; the leaving bytes are written before the mode goes
      // back.
      keep_mode_.emplace(UndoOnInterrupt::KeepTerminalMode{fd_});
      write_leave_.emplace(UndoOnInterrupt::WriteBytes{fd_, leave});
      saved_ = is_console_ ? EnterVirtualTerminal(*console_) : std::nullopt;
      if (!saved_) {
        // Refused after all: the view's bytes would show raw, so none are written.
        write_leave_.reset();
        keep_mode_.reset();
        return;
      }
    }
    WriteOut(enter);
  }

  void Leave(std::string_view leave) override {
    // Written without the lock, which a console holding its output would keep; an
    // interruption meanwhile writes the same bytes again, which leaves the screen the same.
    if (saved_) WriteOut(leave);
    InterruptLock lock;
    if (saved_) {
      RestoreConsoleMode(*console_, *saved_);
      saved_.reset();
    }
    if (have_cursor_) SetConsoleCursorInfo(out_, &saved_cursor_);
    write_leave_.reset();
    keep_mode_.reset();
  }

 private:
  void WriteOut(std::string_view bytes) {
    ConsoleWriteGuard writing;
    while (!bytes.empty()) {
      DWORD written = 0;
      if (!WriteFile(out_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
          written == 0) {
        return;
      }
      bytes.remove_prefix(written);
    }
  }

  int fd_;
  HANDLE out_;  // standard output, which the process owns: not closed here
  std::unique_ptr<ConsoleModeCalls> console_;
  bool is_console_;
  std::optional<SavedConsoleMode> saved_;  // set while the view is shown
  bool have_cursor_ = false;
  CONSOLE_CURSOR_INFO saved_cursor_{};
  std::optional<UndoOnInterrupt> keep_mode_, write_leave_;  // set while the view is shown
};

}  // namespace

// A console screen buffer behind standard output is set to process virtual-terminal
// sequences and UTF-8 while the view is entered.
std::unique_ptr<TerminalDevice> NewTerminalDevice() {
  return std::make_unique<Win32TerminalDevice>(_fileno(stdout));
}

}  // namespace qv
