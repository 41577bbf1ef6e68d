#ifndef QV_TESTS_SUPPORT_PSEUDO_TERMINAL_H_
#define QV_TESTS_SUPPORT_PSEUDO_TERMINAL_H_

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace qv::testing {

// A pseudo-terminal pair for tests of terminal behaviour: `terminal` is what the program
// sees, `master` the other end a test types on and reads from. Both -1 when it could not
// be opened; both closed at the end.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  }
  ~PseudoTerminal() {
    if (terminal >= 0) close(terminal);
    if (master >= 0) close(master);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int master = -1;
  int terminal = -1;
};

// Whatever `fd` has to read: waits up to `first_wait_ms` for the first bytes and up to
// `later_wait_ms` for each further batch.
inline std::string ReadAvailable(int fd, int first_wait_ms, int later_wait_ms) {
  std::string bytes;
  pollfd entry{fd, POLLIN, 0};
  int wait_ms = first_wait_ms;
  while (poll(&entry, 1, wait_ms) > 0 && (entry.revents & POLLIN)) {
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    wait_ms = later_wait_ms;
  }
  return bytes;
}

}  // namespace qv::testing

#endif  // QV_TESTS_SUPPORT_PSEUDO_TERMINAL_H_
