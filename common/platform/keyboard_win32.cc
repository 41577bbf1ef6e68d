#include "common/platform/keyboard_win32.h"

#include <windows.h>

#include <array>

namespace qv {
namespace {

// How often a pipe, which cannot be waited on, is looked at again.
constexpr DWORD kPipePollMs = 10;

bool IsKeyPress(const INPUT_RECORD& record) {
  return record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown;
}

// Waits until the console input holds a key press and leaves it there. Whatever comes
// before it that is no key press (the release of the key that started the program, mouse,
// focus and window events) is taken away, or the wait could never block again.
void WaitForConsoleKey(HANDLE input) {
  std::array<INPUT_RECORD, 64> records;
  for (;;) {
    if (WaitForSingleObject(input, INFINITE) != WAIT_OBJECT_0) return;
    DWORD count = 0;
    if (!PeekConsoleInputW(input, records.data(), static_cast<DWORD>(records.size()), &count)) {
      return;
    }
    DWORD before_key = 0;
    while (before_key < count && !IsKeyPress(records[before_key])) ++before_key;
    if (before_key < count) return;
    // The oldest events are the ones just looked at: read exactly those.
    DWORD taken = 0;
    if (count > 0 && !ReadConsoleInputW(input, records.data(), count, &taken)) return;
  }
}

void ReadConsoleKey(HANDLE input) {
  INPUT_RECORD record;
  DWORD taken = 0;
  while (ReadConsoleInputW(input, &record, 1, &taken) && taken == 1) {
    if (IsKeyPress(record)) return;
  }
}

// Waits until a pipe has a byte or its writer has gone, without reading.
void WaitForPipe(HANDLE input) {
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr) || available > 0) return;
    Sleep(kPipePollMs);
  }
}

class Win32Keyboard : public Keyboard {
 public:
  explicit Win32Keyboard(HANDLE input) : input_(input) {}

  void WaitForKey() override {
    DWORD mode;
    if (GetConsoleMode(input_, &mode)) {
      WaitForConsoleKey(input_);
    } else if (GetFileType(input_) == FILE_TYPE_PIPE) {
      WaitForPipe(input_);
    }
    // A file or a device such as NUL is always readable or at its end.
  }

  void ReadKey() override {
    DWORD mode;
    if (GetConsoleMode(input_, &mode)) {
      ReadConsoleKey(input_);
      return;
    }
    char key;
    DWORD read = 0;
    if (input_ != nullptr && input_ != INVALID_HANDLE_VALUE) {
      ReadFile(input_, &key, 1, &read, nullptr);
    }
  }

 private:
  HANDLE input_;  // standard input, which the process owns: not closed here
};

}  // namespace

std::unique_ptr<Keyboard> NewWin32Keyboard(void* input_handle) {
  return std::make_unique<Win32Keyboard>(static_cast<HANDLE>(input_handle));
}

std::unique_ptr<Keyboard> NewKeyboard() { return NewWin32Keyboard(GetStdHandle(STD_INPUT_HANDLE)); }

}  // namespace qv
