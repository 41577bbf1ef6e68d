#ifndef QV_TESTS_SUPPORT_RECORDING_TERMINAL_H_
#define QV_TESTS_SUPPORT_RECORDING_TERMINAL_H_

#include <optional>
#include <string>
#include <string_view>

#include "common/platform/terminal_device.h"

namespace qv::testing {

// A terminal that keeps every byte written to it, entering and leaving included; whether
// it is a terminal and what size it tells are the test's to set.
class RecordingTerminal : public TerminalDevice {
 public:
  explicit RecordingTerminal(bool is_terminal = true) : is_terminal(is_terminal) {}

  bool IsTerminal() const override { return is_terminal; }
  std::optional<TerminalSize> Size() const override { return size; }
  void Write(std::string_view bytes) override { written += bytes; }
  void Enter(std::string_view enter, std::string_view) override {
    written += enter;
    entered = true;
  }
  void Leave(std::string_view leave) override {
    written += leave;
    entered = false;
  }

  bool is_terminal;
  std::optional<TerminalSize> size;
  std::string written;
  bool entered = false;  // between Enter and Leave
};

}  // namespace qv::testing

#endif  // QV_TESTS_SUPPORT_RECORDING_TERMINAL_H_
