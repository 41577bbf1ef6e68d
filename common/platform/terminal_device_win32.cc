#include <io.h>
#include <windows.h>

#include <optional>
#include <string_view>

#include "common/platform/terminal_device.h"
#include "common/platform/undo_on_interrupt.h"
#include "common/platform/win32_interrupt_lock.h"

namespace qv {
namespace {

// A console screen buffer with virtual-terminal processing, so that the view's escape
// sequences work as on a terminal, and UTF-8 output. Its mode, code page and cursor are put
// back on every end: Leave, and an interruption (Ctrl+C, Ctrl+Break, the window closed).
class Win32TerminalDevice : public TerminalDevice {
 public:
  explicit Win32TerminalDevice(int fd)
      : fd_(fd), out_(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) {
    DWORD mode;
    is_console_ = out_ != INVALID_HANDLE_VALUE && GetConsoleMode(out_, &mode) != 0;
  }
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
    InterruptLock lock;
    while (!bytes.empty()) {
      DWORD written = 0;
      if (!WriteFile(out_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
          written == 0) {
        return;
      }
      bytes.remove_prefix(written);
    }
  }

  void Enter(std::string_view enter, std::string_view leave) override {
    InterruptLock lock;
    GetConsoleMode(out_, &saved_mode_);
    saved_code_page_ = GetConsoleOutputCP();
    have_cursor_ = GetConsoleCursorInfo(out_, &saved_cursor_) != 0;
    // Made before anything changes; the leaving bytes are written before the mode goes back.
    keep_mode_.emplace(UndoOnInterrupt::KeepTerminalMode{fd_});
    write_leave_.emplace(UndoOnInterrupt::WriteBytes{fd_, leave});
    SetConsoleMode(out_, saved_mode_ | ENABLE_PROCESSED_OUTPUT |
                             ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN);
    SetConsoleOutputCP(CP_UTF8);
    Write(enter);
  }

  void Leave(std::string_view leave) override {
    InterruptLock lock;
    Write(leave);
    SetConsoleMode(out_, saved_mode_);
    if (saved_code_page_) SetConsoleOutputCP(saved_code_page_);
    if (have_cursor_) SetConsoleCursorInfo(out_, &saved_cursor_);
    write_leave_.reset();
    keep_mode_.reset();
  }

 private:
  int fd_;
  HANDLE out_;  // standard output, which the process owns: not closed here
  bool is_console_;
  DWORD saved_mode_ = 0;
  UINT saved_code_page_ = 0;
  bool have_cursor_ = false;
  CONSOLE_CURSOR_INFO saved_cursor_{};
  std::optional<UndoOnInterrupt> keep_mode_, write_leave_;  // set while the view is shown
};

}  // namespace

std::unique_ptr<TerminalDevice> NewTerminalDevice(int out_fd) {
  return std::make_unique<Win32TerminalDevice>(out_fd);
}

}  // namespace qv
