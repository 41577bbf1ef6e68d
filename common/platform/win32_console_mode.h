#ifndef QV_COMMON_PLATFORM_WIN32_CONSOLE_MODE_H_
#define QV_COMMON_PLATFORM_WIN32_CONSOLE_MODE_H_

#include <windows.h>

#include <memory>
#include <optional>

namespace qv {

// The console calls with which the terminal view sets up a console screen buffer, behind
// an interface so that a test can play a console that refuses some of them. Each returns
// whether the console did it, as the system's calls do.
class ConsoleModeCalls {
 public:
  ConsoleModeCalls() = default;
  ConsoleModeCalls(const ConsoleModeCalls&) = delete;
  ConsoleModeCalls& operator=(const ConsoleModeCalls&) = delete;
  virtual ~ConsoleModeCalls() = default;

  virtual bool GetMode(DWORD& mode) = 0;               // GetConsoleMode
  virtual bool SetMode(DWORD mode) = 0;                // SetConsoleMode
  virtual UINT OutputCodePage() = 0;                   // GetConsoleOutputCP; 0 on failure
  virtual bool SetOutputCodePage(UINT code_page) = 0;  // SetConsoleOutputCP
};

// The real calls on console screen buffer `console` (not owned).
std::unique_ptr<ConsoleModeCalls> NewConsoleModeCalls(HANDLE console);

// What EnterVirtualTerminal changed, to be put back.
struct SavedConsoleMode {
  DWORD mode;
  UINT code_page;
};

// Sets the console up for the view's escape sequences in UTF-8: virtual-terminal
// processing with DISABLE_NEWLINE_AUTO_RETURN, or without it where the console refuses it
// (consoles before Windows 10's), and output code page UTF-8. Returns what it changed; or
// nothing when the console refuses virtual-terminal processing or UTF-8 (older Windows, the
// legacy console), and then the console is as it was and the view is not to be shown.
std::optional<SavedConsoleMode> EnterVirtualTerminal(ConsoleModeCalls& console);

// Puts back what EnterVirtualTerminal changed.
void RestoreConsoleMode(ConsoleModeCalls& console, const SavedConsoleMode& saved);

// Whether `console` is a console screen buffer on which the view can be shown: its set-up
// is tried and undone at once.
bool ShowsVirtualTerminal(ConsoleModeCalls& console);

}  // namespace qv

#endif  // QV_COMMON_PLATFORM_WIN32_CONSOLE_MODE_H_
