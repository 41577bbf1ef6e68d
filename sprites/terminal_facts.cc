/*
 * Builds the facts in one pass: a device that is no terminal is not asked its size, while the
 * colour depth comes from the settings alone, terminal or not.
 */
#include "sprites/terminal_facts.h"

#include <optional>

namespace qv::sprites {

TerminalFacts TerminalFactsOf(const TerminalDevice& device, const Settings& settings) {
  TerminalFacts facts;
  facts.is_terminal = device.IsTerminal();
  facts.depth = ColourDepthFrom(settings.no_color, settings.term, settings.colorterm);
  const std::optional<TerminalSize> size = facts.is_terminal ? device.Size() : std::nullopt;
  if (size) {
    facts.columns = size->columns;
  } else if (settings.columns) {
    facts.columns = *settings.columns;
  }
  return facts;
}

}  // namespace qv::sprites
