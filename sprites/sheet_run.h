#ifndef QV_SPRITES_SHEET_RUN_H_
#define QV_SPRITES_SHEET_RUN_H_

#include <cstdio>

#include "common/platform/terminal_device.h"
#include "common/screen/terminal_frame.h"
#include "sprites/sheet_options.h"

namespace qv::sprites {

// Where qvsprites writes, and what it knows of standard output.
struct SheetOutput {
  TerminalDevice* out;  // standard output: the terminal sheet
  std::FILE* err;       // diagnostics, one line each, "qvsprites: ..."
  bool out_is_terminal = false;
  int terminal_columns = 80;
  ColourDepth depth = ColourDepth::kSixteen;
};

// Exit statuses.
inline constexpr int kSheetDrawn = 0, kSheetFailed = 1, kSheetUsageError = 2;

// Checks the whole sprite file in a first pass (nothing is drawn when it is malformed),
// then draws the sheet in a second: the PNG when one is named, and the terminal sheet
// when asked for. Returns the exit status.
int RunSheet(const SheetOptions& options, const SheetOutput& output);

}  // namespace qv::sprites

#endif  // QV_SPRITES_SHEET_RUN_H_
