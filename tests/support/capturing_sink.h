#ifndef QV_TESTS_SUPPORT_CAPTURING_SINK_H_
#define QV_TESTS_SUPPORT_CAPTURING_SINK_H_

#include <optional>
#include <string>
#include <vector>

#include "common/runtime/run_time_error.h"
#include "common/screen/display_sink.h"

namespace qv::testing {

// Keeps the text grid as it stood at the last key wait, so a test can read the screen
// after the program has restored the display mode.
class CapturingSink : public DisplaySink {
 public:
  void ModeSwitched(const Display& display) override {
    (void)display;
    ++mode_switches;
    if (fail_mode_switch) throw RunTimeError(*fail_mode_switch, "test view refuses");
  }
  void BeforeKeyWait(const Display& display) override {
    rows.clear();
    for (int r = 1; r <= display.geometry().rows; ++r) {
      std::string row;
      for (int c = 1; c <= display.geometry().columns; ++c) row += display.Cell(r, c);
      row.erase(row.find_last_not_of(' ') + 1);
      rows.push_back(row);
    }
    palette0 = display.palette(0);
    ++key_waits;
  }
  void AfterEnd(const Display& display, bool mode_switched) override {
    (void)display;
    ended = true;
    restored = mode_switched;
  }

  // Row `r` (from 1) at the last key wait, trailing blanks dropped.
  const std::string& Row(int r) const { return rows.at(static_cast<std::size_t>(r - 1)); }

  std::optional<ErrorCode> fail_mode_switch;
  std::vector<std::string> rows;
  Rgb palette0;
  int mode_switches = 0;
  int key_waits = 0;
  bool ended = false;
  bool restored = false;
};

}  // namespace qv::testing

#endif  // QV_TESTS_SUPPORT_CAPTURING_SINK_H_
