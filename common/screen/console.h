#ifndef QV_COMMON_SCREEN_CONSOLE_H_
#define QV_COMMON_SCREEN_CONSOLE_H_

#include "common/platform/keyboard.h"
#include "common/screen/display.h"
#include "common/screen/display_sink.h"

namespace qv {

// The screen and keyboard of one program run: the emulated display, where it is shown,
// and the key wait.
//
// Redraws do not follow from drawing. Drawing and printing on display() change the
// emulated display alone, which keeps a pixel as cheap as a store; the sink shows the
// display only when the console tells it to: at SetMode, Present, WaitForKey and End. A
// caller that puts up a picture and goes on working without a key wait (the definer's
// shapes) calls Present() after each picture, and Present(true) once it is complete.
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

  // Lets a live view show what has changed since it last drew: at once when `force`, else
  // when its last frame is old enough (the terminal view draws at most every 30 ms), so
  // calling it after every picture costs little.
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

#endif  // QV_COMMON_SCREEN_CONSOLE_H_
