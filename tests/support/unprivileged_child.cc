/*
 * Forks, runs the body in the child and carries its text back through a pipe. The parent reads to
 * end of file before it reaps the child, because a report larger than the pipe's buffer would
 * block a child that nobody reads from. Failures inside the child travel as text too, since an
 * exception cannot cross processes.
 */
#include "tests/support/unprivileged_child.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <stdexcept>

#include "tests/support/temp_directory.h"

namespace qv::testing {
namespace {

std::string ChildReport(const std::function<std::string()>& body) {
  // The groups go first: after setuid has given up root, setgroups and setgid would be refused.
  if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedId) != 0 ||
                         setuid(kUnprivilegedId) != 0)) {
    return "could not drop root";
  }
  if (geteuid() == 0) return "still root";
  try {
    return body();
  } catch (const std::exception& e) {
    return std::string("threw: ") + e.what();
  }
}

}  // namespace

std::string InUnprivilegedChild(const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    close(fds[0]);
    const std::string report = ChildReport(body);
    for (std::size_t done = 0; done < report.size();) {
      const ssize_t n = write(fds[1], report.data() + done, report.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    _exit(0);  // no exit handlers or test framework teardown of the parent's copy
  }
  // While the parent held its own write end open, the read loop would never see end of file.
  close(fds[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) {
    report.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report += " (child ended abnormally)";
  return report;
}

}  // namespace qv::testing
