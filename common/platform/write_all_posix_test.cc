#include "common/platform/write_all_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace qv {
namespace {

TEST(WriteAllTest, WritesEverythingAcrossShortWrites) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // More than a pipe takes at once: the write comes back short and goes on as the
  // reader drains.
  const std::string bytes(1 << 20, 'x');
  std::string read_back;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    _exit(WriteAll(fds[1], bytes) == 0 ? 0 : 1);
  }
  close(fds[1]);
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) read_back.append(buffer, n);
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(read_back, bytes);
}

TEST(WriteAllTest, GivesTheCauseOfAFailure) {
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  EXPECT_EQ(WriteAll(full, "bytes"), ENOSPC);
  close(full);
  EXPECT_EQ(WriteAll(-1, "bytes"), EBADF);
  EXPECT_EQ(WriteAll(-1, ""), 0);  // nothing to write is no failure
}

}  // namespace
}  // namespace qv
