#ifndef QV_TOOLS_QVSPRITES_SHEET_OPTIONS_H_
#define QV_TOOLS_QVSPRITES_SHEET_OPTIONS_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "common/screen/display.h"

namespace qv::sprites {

enum class ShowOnTerminal { kAuto, kAlways, kNever };

// What qvsprites was asked to do.
struct SheetOptions {
  std::string sprite_file;
  std::string sheet_file;  // empty: no PNG
  ScreenMode mode = ScreenMode::kSixteenColour;
  std::int64_t background = -1;  // negative: colour 0 as the mode starts
  std::optional<int> scale;      // unset: 8 for the small cell, 4 for the large
  int columns = 8;
  int limit = 1000;  // 0: no limit
  ShowOnTerminal terminal = ShowOnTerminal::kAuto;
  bool help = false;
};

// The usage text that --help prints.
extern const char kSheetUsage[];

// The options from the arguments after the program's name, or the error text for a
// usage error.
std::variant<SheetOptions, std::string> ParseSheetOptions(std::span<const std::string_view> args);

}  // namespace qv::sprites

#endif  // QV_TOOLS_QVSPRITES_SHEET_OPTIONS_H_
