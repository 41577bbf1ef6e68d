/*
 * Finds out whether standard output is a terminal, how wide it is and how many colours to use,
 * from the system and the environment.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string_view>

#include "tools/qvsprites/terminal_facts.h"

namespace qv::sprites {

TerminalFacts StandardOutputFacts() {
  TerminalFacts facts;
  facts.is_terminal = isatty(STDOUT_FILENO) == 1;
  const char* values[] = {std::getenv("NO_COLOR"), std::getenv("TERM"), std::getenv("COLORTERM")};
  std::optional<std::string_view> set[3];
  for (int i = 0; i < 3; ++i) {
    // An unset variable stays nullopt, so it remains distinct from one set to nothing.
    if (values[i]) set[i] = values[i];
  }
  facts.depth = ColourDepthFrom(set[0], set[1], set[2]);
  winsize size{};
  // A width of 0 counts as unknown and leads on to COLUMNS, then to the default.
  if (facts.is_terminal && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    facts.columns = size.ws_col;
  } else if (const char* columns = std::getenv("COLUMNS"); columns && std::atoi(columns) > 0) {
    facts.columns = std::atoi(columns);
  }
  return facts;
}

}  // namespace qv::sprites
