#ifndef QV_COMMON_PLATFORM_KEYBOARD_H_
#define QV_COMMON_PLATFORM_KEYBOARD_H_

#include <memory>

namespace qv {

// The PC keyboard, as far as the programs use it. A terminal sends nothing for a shift
// (or control or alt) key pressed alone, so on a terminal such a key does not end a wait:
// another key must be pressed.
class Keyboard {
 public:
  Keyboard() = default;
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;
  virtual ~Keyboard() = default;

  // Waits until a key is pressed and leaves it unread, for whatever reads the keyboard
  // next. Returns at once when no key can ever come (input at end of file or closed).
  virtual void WaitForKey() = 0;

  // Waits for a key and takes it (the fatal error report's "Hit any key").
  virtual void ReadKey() = 0;
};

// The keyboard behind file descriptor `in_fd` (standard input). On a terminal the wait
// switches to non-canonical mode without echo and restores the terminal with TCSANOW, so
// the key stays queued; on anything else it waits until the input is readable or ended,
// without reading.
std::unique_ptr<Keyboard> NewPosixKeyboard(int in_fd);

// The keyboard behind the Windows handle `input_handle` (standard input). On a console the
// wait looks at the console input without reading it, so the key stays queued; a shift key
// pressed alone counts, since the console reports it. A pipe is waited on until it has a
// byte or is closed, without reading; a file or device never holds the wait.
std::unique_ptr<Keyboard> NewWin32Keyboard(void* input_handle);

}  // namespace qv

#endif  // QV_COMMON_PLATFORM_KEYBOARD_H_
