#ifndef QV_SPRITES_TERMINAL_FACTS_H_
#define QV_SPRITES_TERMINAL_FACTS_H_

#include "common/platform/terminal_device.h"
#include "common/program/settings.h"
#include "common/screen/terminal_frame.h"

namespace qv::sprites {

// What qvsprites needs to know of its standard output.
struct TerminalFacts {
  bool is_terminal = false;
  int columns = 80;                           // the terminal's width; else COLUMNS, else 80
  ColourDepth depth = ColourDepth::kSixteen;  // from NO_COLOR, TERM and COLORTERM
};

// What `device` (standard output's) and the settings say.
TerminalFacts TerminalFactsOf(const TerminalDevice& device, const Settings& settings);

}  // namespace qv::sprites

#endif  // QV_SPRITES_TERMINAL_FACTS_H_
