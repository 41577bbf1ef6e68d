/*
 * Runs each scenario in a forked child, because the signals raised there are meant to end the
 * process. The parent compares what came through a pipe, or what is left on a pseudo-terminal, and
 * the signal that ended the child.
 */
#include "common/signal_restore_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

namespace qv {
namespace {

struct ChildEnd {
  std::string output;         // what the child wrote to the pipe
  std::optional<int> signal;  // the signal that ended it, if any
};

// Runs `body` in a child process given the write end of a pipe.
ChildEnd RunChild(const std::function<void(int)>& body) {
  int fds[2];
  if (pipe(fds) != 0) ADD_FAILURE() << "pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    body(fds[1]);
    // Leaves without the exit handlers and buffered output that the child inherited from the test
    // program.
    _exit(0);
  }
  // While the parent held a write end of its own, the read loop below would never meet end of
  // file.
  close(fds[1]);
  ChildEnd end;
  char buffer[64];
  // Reads to the end before waiting, so a child with more output than the pipe holds cannot block
  // for good.
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) end.output.append(buffer, n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

TEST(SignalRestoreTest, UndoesNewestFirstThenEndsAsTheSignalDemands) {
  const struct {
    const char* name;
    std::function<void(int)> body;
    ChildEnd expected;
  } kCases[] = {
      {"one",
       [](int out) {
         SignalRestore restore(SignalRestore::WriteOnSignal{out, "restored"});
         raise(SIGTERM);
       },
       {"restored", SIGTERM}},
      {"nested",
       [](int out) {
         SignalRestore outer(SignalRestore::WriteOnSignal{out, "outer"});
         SignalRestore inner(SignalRestore::WriteOnSignal{out, "inner "});
         raise(SIGINT);
       },
       {"inner outer", SIGINT}},
      {"gone",
       [](int out) {
         { SignalRestore restore(SignalRestore::WriteOnSignal{out, "stale"}); }
         // Pushed after one step has come and gone, and followed by another that does the same.
         // Its own step must survive the second removal with the handlers still installed.
         SignalRestore kept(SignalRestore::WriteOnSignal{out, "kept"});
         { SignalRestore restore(SignalRestore::WriteOnSignal{out, "stale"}); }
         raise(SIGHUP);
       },
       {"kept", SIGHUP}},
      {"none left",
       [](int out) {
         { SignalRestore restore(SignalRestore::WriteOnSignal{out, "stale"}); }
         // The stack is empty again, so the signal meets its default action and nothing is
         // written.
         raise(SIGTERM);
       },
       {"", SIGTERM}},
      {"ignored stays ignored",
       [](int out) {
         // Ignored before the instance is made, since that is when the handlers are installed and
         // the present action is looked at.
         signal(SIGHUP, SIG_IGN);
         SignalRestore restore(SignalRestore::WriteOnSignal{out, "restored"});
         raise(SIGHUP);
         if (write(out, "alive", 5) != 5) _exit(1);
       },
       {"alive", std::nullopt}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const ChildEnd end = RunChild(c.body);
    EXPECT_EQ(end.output, c.expected.output);
    EXPECT_EQ(end.signal, c.expected.signal);
  }
}

TEST(SignalRestoreTest, GivesTheTerminalBackItsAttributes) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  termios before;
  ASSERT_EQ(tcgetattr(terminal, &before), 0);
  // Line mode must be on at first; otherwise the child's change might be no change and the last
  // comparison would prove nothing.
  ASSERT_TRUE(before.c_lflag & ICANON);
  // The attributes belong to the terminal device, not to the process, so the parent sees what the
  // child leaves behind.
  const ChildEnd end = RunChild([terminal](int) {
    SignalRestore restore(SignalRestore::KeepTerminalAttributes{terminal});
    termios raw;
    tcgetattr(terminal, &raw);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    tcsetattr(terminal, TCSANOW, &raw);
    raise(SIGTERM);
  });
  EXPECT_EQ(end.signal, SIGTERM);
  termios after;
  ASSERT_EQ(tcgetattr(terminal, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  close(terminal);
  close(master);
}

}  // namespace
}  // namespace qv
