#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "common/platform/terminal_device.h"
#include "common/runtime/run_time_error.h"
#include "common/screen/display_sink.h"
#include "common/screen/terminal_frame.h"

namespace qv {
namespace {

// The alternate screen, cleared, with the cursor hidden and autowrap off, so that a row
// cut off at the terminal's edge never runs on into the next.
constexpr std::string_view kEnterView = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[H\x1b[2J";
constexpr std::string_view kLeaveView = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
// Frames asked for without force come at most this often.
constexpr std::chrono::milliseconds kFrameInterval(30);
// When the terminal cannot tell its size.
constexpr TerminalSize kDefaultSize{80, 24};

class TerminalSink : public DisplaySink {
 public:
  TerminalSink(TerminalDevice& device, ColourDepth depth)
      : device_(device), is_terminal_(device.IsTerminal()), depth_(depth) {}
  ~TerminalSink() override {
    if (entered_) Leave();
  }

  void ModeSwitched(const Display& display) override {
    if (!is_terminal_) {
      throw RunTimeError(ErrorCode::kIllegalFunctionCall,
                         "the terminal view needs a terminal on standard output");
    }
    if (!entered_) Enter();
    Draw(display, true);
  }

  void Present(const Display& display, bool force) override {
    if (Active()) Draw(display, force);
  }

  void BeforeKeyWait(const Display& display) override {
    if (Active()) Draw(display, true);
  }

  void BeforeEnd(const Display& display) override {
    if (entered_) Draw(display, true);
  }

  void AfterEnd(const Display& display, bool mode_switched) override {
    if (entered_) Leave();
    // A program that never switched modes leaves its picture on the screen.
    if (!mode_switched && is_terminal_) {
      device_.Write(ComposeInline(display, Size().columns, depth_));
    }
  }

 private:
  // The view starts with the first frame when the program never switches modes.
  bool Active() {
    if (!entered_ && is_terminal_) Enter();
    return entered_;
  }

  void Enter() {
    device_.Enter(kEnterView, kLeaveView);
    entered_ = true;
    drawn_generation_.reset();
  }

  void Leave() {
    device_.Leave(kLeaveView);
    entered_ = false;
  }

  TerminalSize Size() const { return device_.Size().value_or(kDefaultSize); }

  void Draw(const Display& display, bool now) {
    const auto time = std::chrono::steady_clock::now();
    if (!now && drawn_generation_ && time - drawn_at_ < kFrameInterval) return;
    const TerminalSize size = Size();
    if (drawn_generation_ == display.generation() && drawn_size_ == size) return;
    device_.Write(ComposeFrame(display, size.columns, size.rows, depth_));
    drawn_generation_ = display.generation();
    drawn_size_ = size;
    drawn_at_ = time;
  }

  TerminalDevice& device_;
  bool is_terminal_;  // asked once: the answer cannot change during a run
  ColourDepth depth_;
  bool entered_ = false;  // the view is on the screen
  std::optional<std::uint64_t> drawn_generation_;
  TerminalSize drawn_size_{0, 0};
  std::chrono::steady_clock::time_point drawn_at_;
};

}  // namespace

std::unique_ptr<DisplaySink> NewTerminalSink(TerminalDevice& terminal, ColourDepth depth) {
  return std::make_unique<TerminalSink>(terminal, depth);
}

}  // namespace qv
