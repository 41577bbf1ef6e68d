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

// The keyboard behind the process's standard input; each platform's keyboard file defines
// it.
std::unique_ptr<Keyboard> NewKeyboard();

}  // namespace qv

#endif  // QV_COMMON_PLATFORM_KEYBOARD_H_
