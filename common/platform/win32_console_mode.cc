/*
 * Switches a console screen buffer to virtual-terminal output in UTF-8 and back again.
 * EnterVirtualTerminal records the old mode and code page before it changes either,
 * RestoreConsoleMode works from that record, and ShowsVirtualTerminal runs the two in turn as a
 * trial. They reach the console through ConsoleModeCalls, whose Windows version is here too.
 */
#include "common/platform/win32_console_mode.h"

namespace qv {
namespace {

class Win32ConsoleModeCalls : public ConsoleModeCalls {
 public:
  explicit Win32ConsoleModeCalls(HANDLE console) : console_(console) {}

  bool GetMode(DWORD& mode) override { return GetConsoleMode(console_, &mode) != 0; }
  bool SetMode(DWORD mode) override { return SetConsoleMode(console_, mode) != 0; }
  UINT OutputCodePage() override { return GetConsoleOutputCP(); }
  bool SetOutputCodePage(UINT code_page) override { return SetConsoleOutputCP(code_page) != 0; }

 private:
  HANDLE console_;
};

}  // namespace

std::unique_ptr<ConsoleModeCalls> NewConsoleModeCalls(HANDLE console) {
  return std::make_unique<Win32ConsoleModeCalls>(console);
}

std::optional<SavedConsoleMode> EnterVirtualTerminal(ConsoleModeCalls& console) {
  SavedConsoleMode saved{};
  if (!console.GetMode(saved.mode)) return std::nullopt;
  saved.code_page = console.OutputCodePage();
  const DWORD view = saved.mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
  if (!console.SetMode(view | DISABLE_NEWLINE_AUTO_RETURN) && !console.SetMode(view)) {
    return std::nullopt;
  }
  if (saved.code_page != CP_UTF8 && !console.SetOutputCodePage(CP_UTF8)) {
    // The mode has already been changed, and the caller gets no record to restore it from, so it
    // must go back now.
    console.SetMode(saved.mode);
    return std::nullopt;
  }
  return saved;
}

void RestoreConsoleMode(ConsoleModeCalls& console, const SavedConsoleMode& saved) {
  console.SetMode(saved.mode);
  // A saved 437 is set again; 0 stands for a code page that could not be read, and a saved UTF-8
  // was never changed.
  if (saved.code_page && saved.code_page != CP_UTF8) console.SetOutputCodePage(saved.code_page);
}

bool ShowsVirtualTerminal(ConsoleModeCalls& console) {
  const auto saved = EnterVirtualTerminal(console);
  if (saved) RestoreConsoleMode(console, *saved);
  return saved.has_value();
}

}  // namespace qv
