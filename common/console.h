#ifndef QV_COMMON_CONSOLE_H_
#define QV_COMMON_CONSOLE_H_

#include "common/display.h"
#include "common/display_sink.h"
#include "common/keyboard.h"

namespace qv {

// The screen and keyboard of one program run: the emulated display, where it is shown,
// and the key wait. Draw and print on display(); the console tells the sink at the
// moments that matter.
class Console {
 public:
  Console(Display& display, DisplaySink& sink, Keyboard& keyboard)
      : display_(display), sink_(sink), keyboard_(keyboard), start_mode_(display.mode()) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  Display& display() { return display_; }
  Keyboard& keyboard() { return keyboard_; }

  // Switches the display mode. Throws RunTimeError when the view cannot be set up.
  void SetMode(ScreenMode mode);

  // Lets a live view show what has changed (at most now and then unless `force`).
  void Present(bool force = false) { sink_.Present(display_, force); }

  // The key wait: shows the screen, then waits for a key and leaves it unread.
  void WaitForKey();

  // The program's end: the last picture is shown (and snapshot) once more, then the mode
  // that was active at the start is set again if the program switched it.
  void End();

 private:
  Display& display_;
  DisplaySink& sink_;
  Keyboard& keyboard_;
  ScreenMode start_mode_;
  bool mode_switched_ = false;
  bool ended_ = false;
};

}  // namespace qv

#endif  // QV_COMMON_CONSOLE_H_
