#ifndef QV_SPRITES_SHEET_OPTIONS_H_
#define QV_SPRITES_SHEET_OPTIONS_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "common/screen/display.h"
#include "definer/cell_geometry.h"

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
  bool grid = false;  // the plain grid instead of the sheet, in sheet_file
  bool help = false;
};

// The lowest --first: character numbers are 32-bit floats, whole numbers exact to 7
// digits.
inline constexpr int kLowestFirst = -9999999;

// What qvsprites import was asked to do.
struct ImportOptions {
  std::string picture;
  std::string output;
  ScreenMode mode = ScreenMode::kSixteenColour;
  Cell cell = kSmallCell;
  int first = 1;
  std::int64_t background = -1;  // negative: colour 0 as the mode starts, written as -1
  bool basic = false;            // BASIC DATA lines instead of the character file
  bool help = false;
};

// The usage texts that --help prints.
extern const char kSheetUsage[];
extern const char kImportUsage[];

// The options from the arguments after the program's name, or the error text for a
// usage error.
std::variant<SheetOptions, std::string> ParseSheetOptions(std::span<const std::string_view> args);
// The same for the arguments after "import".
std::variant<ImportOptions, std::string> ParseImportOptions(std::span<const std::string_view> args);

}  // namespace qv::sprites

#endif  // QV_SPRITES_SHEET_OPTIONS_H_
