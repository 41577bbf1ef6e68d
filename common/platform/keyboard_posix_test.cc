#include "common/platform/keyboard_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/support/pseudo_terminal.h"

namespace qv {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPromptly = std::chrono::seconds(2);

// What can be read from `fd` within `timeout_ms`.
std::string Available(int fd, int timeout_ms = 0) {
  return testing::ReadAvailable(fd, timeout_ms, 0);
}

class PipeKeyboardTest : public ::testing::Test {
 protected:
  PipeKeyboardTest() {
    if (pipe(fds_) != 0) ADD_FAILURE() << "pipe";
  }
  ~PipeKeyboardTest() override {
    for (int fd : fds_) {
      if (fd >= 0) close(fd);
    }
  }
  void CloseWriter() {
    close(fds_[1]);
    fds_[1] = -1;
  }
  int reader() const { return fds_[0]; }
  int writer() const { return fds_[1]; }

 private:
  int fds_[2] = {-1, -1};
};

TEST_F(PipeKeyboardTest, WaitReturnsOnDataAndLeavesItUnread) {
  ASSERT_EQ(write(writer(), "k", 1), 1);
  NewPosixKeyboard(reader())->WaitForKey();
  EXPECT_EQ(Available(reader()), "k");
}

// The wait must not end before the key is written; a time taken by the typist itself, not
// one before it started, so that a loaded machine cannot make the test fail.
TEST_F(PipeKeyboardTest, WaitLastsUntilAKeyComes) {
  Clock::time_point typed_at;
  std::thread typist([this, &typed_at] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    typed_at = Clock::now();
    if (write(writer(), "k", 1) != 1) ADD_FAILURE() << "write";
  });
  NewPosixKeyboard(reader())->WaitForKey();
  const auto returned_at = Clock::now();
  typist.join();
  EXPECT_GE(returned_at, typed_at);
  EXPECT_EQ(Available(reader()), "k");
}

TEST_F(PipeKeyboardTest, WaitReturnsAtOnceWhenNoKeyCanCome) {
  const int dev_null = open("/dev/null", O_RDONLY);
  ASSERT_GE(dev_null, 0);
  const int closed = dup(dev_null);
  close(closed);
  CloseWriter();
  const struct {
    const char* name;
    int fd;
  } kCases[] = {{"/dev/null", dev_null}, {"pipe without writer", reader()}, {"closed", closed}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto start = Clock::now();
    NewPosixKeyboard(c.fd)->WaitForKey();
    NewPosixKeyboard(c.fd)->ReadKey();
    EXPECT_LT(Clock::now() - start, kPromptly);
  }
  close(dev_null);
}

TEST_F(PipeKeyboardTest, ReadKeyTakesOneByte) {
  ASSERT_EQ(write(writer(), "ab", 2), 2);
  NewPosixKeyboard(reader())->ReadKey();
  EXPECT_EQ(Available(reader()), "b");
}

class PtyKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(master_, 0);
    ASSERT_GE(terminal_, 0);
    ASSERT_EQ(tcgetattr(terminal_, &before_), 0);
    ASSERT_TRUE(before_.c_lflag & ICANON);
    ASSERT_TRUE(before_.c_lflag & ECHO);
  }
  // Types `keys` on the terminal a little after the wait has begun. A wait that wrongly
  // needs a whole line gets one after a few seconds, so the test fails rather than hangs.
  std::thread TypeSoon(std::string keys) {
    return std::thread([this, keys] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
        ADD_FAILURE() << "write";
      }
      for (int i = 0; i < 50 && !returned_; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      if (!returned_ && write(master_, "\n", 1) != 1) ADD_FAILURE() << "write";
    });
  }

  // Runs `wait` while `keys` are typed; it must return soon after the first.
  template <typename Wait>
  void WhileTyping(std::string keys, Wait wait) {
    returned_ = false;
    std::thread typist = TypeSoon(std::move(keys));
    const auto start = Clock::now();
    wait();
    EXPECT_LT(Clock::now() - start, kPromptly);
    returned_ = true;
    typist.join();
  }

  void ExpectAttributesRestored() {
    termios after;
    ASSERT_EQ(tcgetattr(terminal_, &after), 0);
    EXPECT_EQ(after.c_lflag, before_.c_lflag);
    EXPECT_EQ(after.c_cc[VMIN], before_.c_cc[VMIN]);
  }

  testing::PseudoTerminal pty_;
  const int master_ = pty_.master, terminal_ = pty_.terminal;
  termios before_;
  std::atomic<bool> returned_ = false;
};

TEST_F(PtyKeyboardTest, WaitTakesTheKeyWithoutLineOrEchoAndLeavesItQueued) {
  // No line end: only a key-at-a-time wait sees the key.
  WhileTyping("k", [this] { NewPosixKeyboard(terminal_)->WaitForKey(); });
  ExpectAttributesRestored();
  EXPECT_EQ(Available(master_), "");  // not echoed
  EXPECT_EQ(Available(terminal_, 1000), "k");
}

TEST_F(PtyKeyboardTest, ReadKeyConsumesOneKey) {
  WhileTyping("xy", [this] { NewPosixKeyboard(terminal_)->ReadKey(); });
  ExpectAttributesRestored();
  EXPECT_EQ(Available(master_), "");
  EXPECT_EQ(Available(terminal_, 1000), "y");
}

}  // namespace
}  // namespace qv
