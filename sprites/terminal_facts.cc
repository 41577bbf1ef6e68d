#include "sprites/terminal_facts.h"

#include <charconv>
#include <optional>
#include <string>

namespace qv::sprites {

TerminalFacts TerminalFactsOf(const TerminalDevice& device, const EnvironmentLookup& environment) {
  TerminalFacts facts;
  facts.is_terminal = device.IsTerminal();
  const std::optional<std::string> no_color = environment("NO_COLOR"), term = environment("TERM"),
                                   colorterm = environment("COLORTERM");
  facts.depth = ColourDepthFrom(no_color, term, colorterm);
  const std::optional<TerminalSize> size = facts.is_terminal ? device.Size() : std::nullopt;
  if (size) {
    facts.columns = size->columns;
  } else if (const std::optional<std::string> columns = environment("COLUMNS")) {
    int value = 0;
    const auto [end, error] =
        std::from_chars(columns->data(), columns->data() + columns->size(), value);
    if (error == std::errc() && end == columns->data() + columns->size() && value > 0) {
      facts.columns = value;
    }
  }
  return facts;
}

}  // namespace qv::sprites
