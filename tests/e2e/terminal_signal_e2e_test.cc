// Both programs at a key wait in the live view of a real pseudo terminal, ended or stopped
// by a signal as a user's keys or another process would.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/e2e/program_runner.h"
#include "tests/support/pseudo_terminal.h"

namespace qv::e2e {
namespace {

constexpr char kLeaveView[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
constexpr char kEnterView[] = "\x1b[?1049h\x1b[?25l";

bool Echoes(int terminal) {
  termios mode;
  return tcgetattr(terminal, &mode) == 0 && (mode.c_lflag & ECHO) != 0;
}

class TerminalSignalTest : public ::testing::Test {
 protected:
  TerminalSignalTest() {
    AssembleKit(kit.path());
    RunProgram(VerifierBinary(), kit.path(), Env("QV_DISPLAY=none"));
  }

  // Starts `binary` on the terminal and waits until it waits for a key (echo is off then).
  pid_t StartAtKeyWait(const std::string& binary, RunOptions options = {}) {
    options.env.push_back("QV_DISPLAY=terminal");
    options.env.push_back("TERM=xterm");
    options.terminal = pty.terminal;
    const pid_t pid = StartProgram(binary, kit.path(), options);
    for (int i = 0; i < 5000 && Echoes(pty.terminal); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      shown += testing::ReadAvailable(pty.master, 0, 0);
    }
    return pid;
  }

  TempDir kit;
  testing::PseudoTerminal pty;
  std::string shown;
};

TEST_F(TerminalSignalTest, QuitAtTheVerifiersKeyWaitGivesTheTerminalBack) {
  ASSERT_GE(pty.terminal, 0);
  const pid_t pid = StartAtKeyWait(VerifierBinary());
  ASSERT_FALSE(Echoes(pty.terminal));
  kill(pid, SIGQUIT);
  const RunResult r = WaitProgram(pid);
  EXPECT_EQ(r.signal, SIGQUIT);
  shown += testing::ReadAvailable(pty.master, 200, 50);
  EXPECT_TRUE(Echoes(pty.terminal));
  ASSERT_NE(shown.find(kEnterView), std::string::npos);
  EXPECT_EQ(shown.substr(shown.size() - std::string(kLeaveView).size()), kLeaveView);
}

TEST_F(TerminalSignalTest, QuitAtTheDefinersErrorScreenRemovesItsTemporaryFile) {
  ASSERT_GE(pty.terminal, 0);
  // The file ends inside a record, after the sprite file was begun.
  WriteFile(kit / "qvchrdef.tmp", "1\r\n-1\r\n5\r\n\"F\"\r\n");
  const pid_t pid = StartAtKeyWait(DefinerBinary(), Env("QV_SCREEN_MODE=12"));
  ASSERT_FALSE(Echoes(pty.terminal));
  kill(pid, SIGQUIT);
  const RunResult r = WaitProgram(pid);
  EXPECT_EQ(r.signal, SIGQUIT);
  shown += testing::ReadAvailable(pty.master, 200, 50);
  EXPECT_TRUE(Echoes(pty.terminal));
  EXPECT_EQ(shown.substr(shown.size() - std::string(kLeaveView).size()), kLeaveView);
  for (const auto& entry : std::filesystem::directory_iterator(kit.path())) {
    EXPECT_NE(entry.path().filename().string().rfind("qvsprdef", 0), 0u) << entry.path();
  }
}

// Ctrl-Z: the terminal is given back while the program is stopped and taken again, with
// the picture drawn anew, when it continues; the key wait then goes on.
TEST_F(TerminalSignalTest, StopGivesTheTerminalBackAndContinueTakesItAgain) {
  ASSERT_GE(pty.terminal, 0);
  RunOptions options;
  options.stoppable = true;
  const pid_t pid = StartAtKeyWait(VerifierBinary(), options);
  ASSERT_FALSE(Echoes(pty.terminal));
  ASSERT_NE(shown.find("Quorva File Verification"), std::string::npos);
  kill(pid, SIGTSTP);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_TRUE(Echoes(pty.terminal));
  shown += testing::ReadAvailable(pty.master, 200, 50);
  EXPECT_EQ(shown.substr(shown.size() - std::string(kLeaveView).size()), kLeaveView);

  shown.clear();
  kill(pid, SIGCONT);
  for (int i = 0; i < 2500 && Echoes(pty.terminal); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_FALSE(Echoes(pty.terminal));
  shown += testing::ReadAvailable(pty.master, 200, 50);
  EXPECT_EQ(shown.rfind(kEnterView, 0), 0u);
  EXPECT_NE(shown.find("Quorva File Verification"), std::string::npos);

  ASSERT_EQ(write(pty.master, "k", 1), 1);
  const RunResult r = WaitProgram(pid);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_TRUE(Echoes(pty.terminal));
}

}  // namespace
}  // namespace qv::e2e
