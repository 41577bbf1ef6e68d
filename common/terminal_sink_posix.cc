#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "common/display_sink.h"
#include "common/run_time_error.h"
#include "common/terminal_frame.h"
#include "common/undo_on_interrupt.h"
#include "common/write_all_posix.h"

namespace qv {
namespace {

// The alternate screen, cleared, with the cursor hidden and autowrap off, so that a row
// cut off at the terminal's edge never runs on into the next.
constexpr std::string_view kEnterView = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[H\x1b[2J";
constexpr std::string_view kLeaveView = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
// Frames asked for without force come at most this often.
constexpr std::chrono::milliseconds kFrameInterval(30);
// When the terminal cannot tell its size.
constexpr int kDefaultColumns = 80, kDefaultRows = 24;

struct TerminalSize {
  int columns, rows;
  bool operator==(const TerminalSize&) const = default;
};

// What the terminal does not take is dropped: a terminal that is gone takes nothing more,
// and the run goes on without its view.
class TerminalSink : public DisplaySink {
 public:
  TerminalSink(int fd, ColourDepth depth) : fd_(fd), is_terminal_(isatty(fd) == 1), depth_(depth) {}
  ~TerminalSink() override {
    if (restore_) Leave();
  }

  void ModeSwitched(const Display& display) override {
    if (!is_terminal_) {
      throw RunTimeError(ErrorCode::kIllegalFunctionCall,
                         "the terminal view needs a terminal on standard output");
    }
    if (!restore_) Enter();
    Draw(display, true);
  }

  void Present(const Display& display, bool force) override {
    if (Active()) Draw(display, force);
  }

  void BeforeKeyWait(const Display& display) override {
    if (Active()) Draw(display, true);
  }

  void BeforeEnd(const Display& display) override {
    if (restore_) Draw(display, true);
  }

  void AfterEnd(const Display& display, bool mode_switched) override {
    if (restore_) Leave();
    // A program that never switched modes leaves its picture on the screen.
    if (!mode_switched && is_terminal_) {
      WriteAll(fd_, ComposeInline(display, Size().columns, depth_));
    }
  }

 private:
  // The view starts with the first frame when the program never switches modes.
  bool Active() {
    if (!restore_ && is_terminal_) Enter();
    return restore_.has_value();
  }

  void Enter() {
    restore_.emplace(UndoOnInterrupt::WriteBytes{fd_, kLeaveView});
    WriteAll(fd_, kEnterView);
    drawn_generation_.reset();
  }

  void Leave() {
    WriteAll(fd_, kLeaveView);
    restore_.reset();
  }

  TerminalSize Size() const {
    winsize size{};
    if (ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
      return {kDefaultColumns, kDefaultRows};
    }
    return {size.ws_col, size.ws_row};
  }

  void Draw(const Display& display, bool now) {
    const auto time = std::chrono::steady_clock::now();
    if (!now && drawn_generation_ && time - drawn_at_ < kFrameInterval) return;
    const TerminalSize size = Size();
    if (drawn_generation_ == display.generation() && drawn_size_ == size) return;
    WriteAll(fd_, ComposeFrame(display, size.columns, size.rows, depth_));
    drawn_generation_ = display.generation();
    drawn_size_ = size;
    drawn_at_ = time;
  }

  int fd_;
  bool is_terminal_;  // asked once: the answer cannot change during a run
  ColourDepth depth_;
  std::optional<UndoOnInterrupt> restore_;  // set while the view is on the screen
  std::optional<std::uint64_t> drawn_generation_;
  TerminalSize drawn_size_{0, 0};
  std::chrono::steady_clock::time_point drawn_at_;
};

}  // namespace

std::unique_ptr<DisplaySink> NewTerminalSink(int out_fd, ColourDepth depth) {
  return std::make_unique<TerminalSink>(out_fd, depth);
}

}  // namespace qv
