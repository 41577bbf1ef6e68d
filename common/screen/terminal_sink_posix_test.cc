/*
 * Runs the terminal sink against a real pseudo-terminal and compares the exact bytes that arrive
 * at its master end. The fixture prints a line into a display, each test drives the sink through
 * its callbacks, and expected frames come from ComposeFrame on that same display, so these tests
 * cover when the sink writes, not how a frame is composed. Each read drains the output, so every
 * expectation covers only what was written since the last one.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "common/platform/terminal_device_posix.h"
#include "common/runtime/run_time_error.h"
#include "common/screen/display_sink.h"
#include "common/screen/terminal_frame.h"
#include "tests/support/pseudo_terminal.h"

namespace qv {
namespace {

// These repeat the sink's own enter and leave sequences, so a change there must be made here too.
const std::string kEnter = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[H\x1b[2J";
const std::string kLeave = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

std::string Available(int fd) { return testing::ReadAvailable(fd, 50, 50); }

// The sink on a pseudo-terminal of 10 x 3 cells that passes bytes as written, without
// colour so that frames stay short.
class TerminalSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(master_, 0);
    ASSERT_GE(terminal_, 0);
    termios raw;
    ASSERT_EQ(tcgetattr(terminal_, &raw), 0);
    // Raw mode turns off output processing, which could otherwise send a line feed as CR LF and
    // break the byte comparisons.
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(terminal_, TCSANOW, &raw), 0);
    Resize(10, 3);
    display_.Print("Hello, world");
  }
  void Resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ASSERT_EQ(ioctl(terminal_, TIOCSWINSZ, &size), 0);
  }

  std::string Frame(int columns, int rows) const {
    return ComposeFrame(display_, columns, rows, ColourDepth::kNone);
  }

  testing::PseudoTerminal pty_;
  // Members initialise in declaration order, so pty_ must come before these copies, and they
  // before device_.
  const int master_ = pty_.master, terminal_ = pty_.terminal;
  std::unique_ptr<TerminalDevice> device_ = NewPosixTerminalDevice(terminal_);
  Display display_{ScreenMode::kSixteenColour};
};

TEST_F(TerminalSinkTest, ModeSwitchEntersTheViewAndTheEndLeavesIt) {
  auto sink = NewTerminalSink(*device_, ColourDepth::kNone);
  sink->ModeSwitched(display_);
  // Composed before the next Print, which changes the display the frame is taken from.
  const std::string first = Frame(10, 3);
  display_.Print("more");
  sink->Present(display_, false);  // right after a frame: later
  EXPECT_EQ(Available(master_), kEnter + first);
  sink->BeforeKeyWait(display_);
  EXPECT_EQ(Available(master_), Frame(10, 3));
  sink->BeforeKeyWait(display_);  // nothing new
  EXPECT_EQ(Available(master_), "");
  // The display is unchanged here, so the new size alone causes the redraw.
  Resize(5, 2);
  sink->Present(display_, true);
  EXPECT_EQ(Available(master_), Frame(5, 2));
  sink->BeforeEnd(display_);
  // With the mode switch reported, AfterEnd only leaves the view and this changed display is never
  // drawn.
  display_.SetMode(ScreenMode::kText);
  sink->AfterEnd(display_, true);
  EXPECT_EQ(Available(master_), kLeave);
}

TEST_F(TerminalSinkTest, WithoutModeSwitchThePictureStaysAfterTheEnd) {
  auto sink = NewTerminalSink(*device_, ColourDepth::kNone);
  sink->Present(display_, false);
  EXPECT_EQ(Available(master_), kEnter + Frame(10, 3));
  sink->BeforeEnd(display_);
  sink->AfterEnd(display_, false);
  // The 12 characters of "Hello, world" are cut to the terminal's 10 columns.
  EXPECT_EQ(Available(master_), kLeave + "Hello, wor\n");
}

TEST_F(TerminalSinkTest, WithoutATerminalTheModeSwitchFailsAndNothingIsWritten) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  auto pipe_device = NewPosixTerminalDevice(fds[1]);
  auto sink = NewTerminalSink(*pipe_device, ColourDepth::kNone);
  try {
    sink->ModeSwitched(display_);
    ADD_FAILURE() << "no error";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.code(), ErrorCode::kIllegalFunctionCall);
  }
  sink->Present(display_, true);
  sink->BeforeKeyWait(display_);
  sink->AfterEnd(display_, false);
  close(fds[1]);
  EXPECT_EQ(Available(fds[0]), "");
  close(fds[0]);
}

TEST_F(TerminalSinkTest, SignalDuringTheViewGivesTheTerminalBack) {
  const pid_t pid = fork();
  if (pid == 0) {
    auto sink = NewTerminalSink(*device_, ColourDepth::kNone);
    sink->ModeSwitched(display_);
    raise(SIGTERM);
    // Reached only if the signal does not kill the child; the parent's WIFSIGNALED check then
    // fails.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  // The sink's destructor never runs in the child, so the leave sequence can only come from the
  // signal handling.
  EXPECT_EQ(Available(master_), kEnter + Frame(10, 3) + kLeave);
}

}  // namespace
}  // namespace qv
