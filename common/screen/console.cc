/*
 * Orders the sink's calls around each change of the display.
 */
#include "common/screen/console.h"

namespace qv {

void Console::SetMode(ScreenMode mode) {
  display_.SetMode(mode);
  mode_switched_ = true;
  sink_.ModeSwitched(display_);
}

void Console::WaitForKey() {
  sink_.BeforeKeyWait(display_);
  keyboard_.WaitForKey();
}

void Console::End() {
  if (ended_) return;
  // Set first, so a repeated End does nothing even if the sink threw.
  ended_ = true;
  sink_.BeforeEnd(display_);
  if (mode_switched_) display_.SetMode(start_mode_);
  sink_.AfterEnd(display_, mode_switched_);
}

}  // namespace qv
