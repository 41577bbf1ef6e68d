/*
 * Checks that live undos are carried out when a signal ends the process, by letting forked
 * children die and looking at what they leave behind. RunChild runs a body in the child and hands
 * back the bytes that came through a pipe, together with the signal that ended it. The byte cases
 * compare that output, the terminal case reads the attributes of a pseudo-terminal shared with the
 * child, and the RemoveFileTest cases look at a temporary directory once the child is gone.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "common/platform/undo_on_interrupt.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/temp_directory.h"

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
    // A body that returns ends the child here, so it never goes on into the parent's remaining
    // tests; this is a normal exit, which leaves `signal` empty.
    _exit(0);
  }
  // The parent's copy of the write end must go first: while it is open, read would never report
  // end of file and the loop below would hang.
  close(fds[1]);
  ChildEnd end;
  char buffer[64];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) end.output.append(buffer, n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

TEST(UndoOnInterruptTest, UndoesNewestFirstThenEndsAsTheSignalDemands) {
  const struct {
    const char* name;
    std::function<void(int)> body;
    ChildEnd expected;
  } kCases[] = {
      {"one",
       [](int out) {
         UndoOnInterrupt restore(UndoOnInterrupt::WriteBytes{out, "restored"});
         raise(SIGTERM);
       },
       {"restored", SIGTERM}},
      {"nested",
       [](int out) {
         UndoOnInterrupt outer(UndoOnInterrupt::WriteBytes{out, "outer"});
         // Made last and so undone first: "inner " with its trailing space, then "outer", join to
         // "inner outer".
         UndoOnInterrupt inner(UndoOnInterrupt::WriteBytes{out, "inner "});
         raise(SIGINT);
       },
       {"inner outer", SIGINT}},
      {"gone",
       [](int out) {
         { UndoOnInterrupt restore(UndoOnInterrupt::WriteBytes{out, "stale"}); }
         // One undo is destroyed before this one is made and another after, and neither removal
         // may disturb it.
         UndoOnInterrupt kept(UndoOnInterrupt::WriteBytes{out, "kept"});
         { UndoOnInterrupt restore(UndoOnInterrupt::WriteBytes{out, "stale"}); }
         raise(SIGHUP);
       },
       {"kept", SIGHUP}},
      {"none left",
       [](int out) {
         { UndoOnInterrupt restore(UndoOnInterrupt::WriteBytes{out, "stale"}); }
         raise(SIGTERM);
       },
       {"", SIGTERM}},
      {"ignored stays ignored",
       [](int out) {
         // Set before the undo is made, which must respect it: raise then returns, the child
         // writes "alive" and exits normally, and the undo's destructor adds nothing to the
         // output.
         signal(SIGHUP, SIG_IGN);
         UndoOnInterrupt restore(UndoOnInterrupt::WriteBytes{out, "restored"});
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

TEST(UndoOnInterruptTest, GivesTheTerminalBackItsAttributes) {
  const testing::PseudoTerminal pty;
  const int terminal = pty.terminal;
  ASSERT_GE(terminal, 0);
  termios before;
  ASSERT_EQ(tcgetattr(terminal, &before), 0);
  // Canonical mode must be on to begin with, or clearing it in the child would change nothing and
  // the last comparison would prove nothing.
  ASSERT_TRUE(before.c_lflag & ICANON);
  const ChildEnd end = RunChild([terminal](int) {
    UndoOnInterrupt restore(UndoOnInterrupt::KeepTerminalMode{terminal});
    termios raw;
    tcgetattr(terminal, &raw);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // The attributes belong to the terminal, not to the process, so this change would outlast the
    // child if the undo did not put them back.
    tcsetattr(terminal, TCSANOW, &raw);
    raise(SIGTERM);
  });
  EXPECT_EQ(end.signal, SIGTERM);
  termios after;
  ASSERT_EQ(tcgetattr(terminal, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
}

class RemoveFileTest : public ::testing::Test {
 protected:
  RemoveFileTest() {
    std::filesystem::create_directory(dir_ / "kit");
    std::filesystem::create_directory(dir_ / "elsewhere");
  }

  static void Write(const std::filesystem::path& path) { std::ofstream(path) << "half"; }

  // In a child whose current directory is `kit`: an undo that removes `name` lives while
  // `before_signal` runs, then SIGTERM arrives (or, when `destroyed`, after the undo is gone).
  ChildEnd InterruptWhileRemoving(
      std::string_view name, bool destroyed = false,
      const std::function<void()>& before_signal = [] {}) {
    const std::filesystem::path kit = dir_ / "kit";
    return RunChild([&](int) {
      if (chdir(kit.c_str()) != 0) _exit(2);
      {
        UndoOnInterrupt undo(UndoOnInterrupt::RemoveFile{name});
        before_signal();
        if (!destroyed) raise(SIGTERM);
      }
      // Reached when `destroyed` skipped the raise above: the undo's destructor has run by now, so
      // the signal should end the child and leave the file alone.
      raise(SIGTERM);
    });
  }

  testing::TempDir temp_;
  // Must stay declared after temp_, since members are initialised in that order and this one reads
  // it.
  const std::filesystem::path dir_ = temp_.path();
};

TEST_F(RemoveFileTest, RemovesTheFileFromTheDirectoryCurrentAtTheStart) {
  Write(dir_ / "kit" / "run.new");
  Write(dir_ / "elsewhere" / "run.new");
  const ChildEnd end = InterruptWhileRemoving("run.new", false, [this] {
    // A change of directory after the undo was made does not change what it removes.
    if (chdir((dir_ / "elsewhere").c_str()) != 0) _exit(2);
  });
  EXPECT_EQ(end.signal, SIGTERM);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "kit" / "run.new"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "elsewhere" / "run.new"));
}

TEST_F(RemoveFileTest, RemovesALinkItselfNeverItsTarget) {
  Write(dir_ / "elsewhere" / "precious");
  std::filesystem::create_symlink(dir_ / "elsewhere" / "precious", dir_ / "kit" / "run.new");
  EXPECT_EQ(InterruptWhileRemoving("run.new").signal, SIGTERM);
  EXPECT_FALSE(std::filesystem::is_symlink(dir_ / "kit" / "run.new"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "elsewhere" / "precious"));
}

TEST_F(RemoveFileTest, LeavesEverythingWhenNotAPlainNameOrNoLongerLive) {
  Write(dir_ / "kit" / "run.new");
  Write(dir_ / "elsewhere" / "run.new");
  // The second name reaches a real file from `kit`, so an undo that accepted it would show as a
  // missing file below.
  const struct {
    const char* name;
    bool destroyed;
  } kCases[] = {
      {"run.new", true},
      {"../elsewhere/run.new", false},
      {"..", false},
      {"", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(InterruptWhileRemoving(c.name, c.destroyed).signal, SIGTERM);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "kit" / "run.new"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "elsewhere" / "run.new"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "elsewhere"));
  }
}

}  // namespace
}  // namespace qv
