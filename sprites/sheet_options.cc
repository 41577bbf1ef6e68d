/*
 * Turns the command lines of the contact sheet and of import into options, or into a message
 * saying what is wrong. Both parsers work in two passes: SplitArguments sorts the arguments into
 * flags with values and plain files, using a table of known flags, then a loop checks each value,
 * mostly through helpers that return an empty string on success. Rules that involve several
 * arguments, such as the number of files or --scale together with --grid, wait until that loop has
 * ended. The first error found is returned, and no file is opened here.
 */
#include "sprites/sheet_options.h"

#include <charconv>
#include <vector>

namespace qv::sprites {

// The ranges told here stand again as numbers in ParseSheetOptions, such as 1 to 32 for --scale
// and 1 to 256 for --columns, so the two must be changed together.
const char kSheetUsage[] =
    R"(usage: qvsprites [OPTIONS] SPRITE_FILE [SHEET.png]
       qvsprites --grid [--mode M] [--columns N] [--background VALUE] SPRITE_FILE PICTURE.png
       qvsprites import [OPTIONS] PICTURE.png OUTPUT   (see qvsprites import --help)

Draws every shape of a sprite definition file (qvsprdef.tmp, as qvdefine writes it) on
a PNG contact sheet: each shape enlarged, in the palette's colours, labelled with its
character number. When standard output is a terminal, the same sheet is shown there.
The file is checked first, line by line, against what qvdefine writes in the mode given;
the first fault is reported with its line number and nothing is drawn.

With --grid it draws the shapes instead as a plain grid that qvsprites import reads back:
each shape's cell at scale 1 (without the block's margin column and row), --columns cells
to a row, no frames, labels or gaps, colour 0 in the background colour, the cells after
the last shape fully transparent; an 8-bit RGBA PNG.

Options:
  -m, --mode MODE          the display mode qvdefine ran in: 11, 12 or 13 (default 12)
  -b, --background VALUE   the colour value the engine gave colour 0 (the background
                           colour of qvchrdef.tmp: red + 256 * green + 65536 * blue,
                           each 0 to 63; decimal, or hexadecimal as &H141E1E or
                           0x141E1E); negative: colour 0 as the mode starts (default)
  -s, --scale N            sheet pixels per shape pixel, 1 to 32 (default 8 for the
                           small cell, 4 for the large)
  -c, --columns N          shapes per row of the sheet, 1 to 256 (default 8)
  -g, --grid               draw the plain grid (needs PICTURE.png; no --scale, --limit or
                           --terminal)
  -l, --limit N            draw at most the first N shapes, 0 for all (default 1000);
                           the whole file is checked all the same
  -t, --terminal WHEN      show the sheet on standard output: auto (when it is a
                           terminal; the default), always, never
  -h, --help               show this text

Exit status: 0 the sheet was drawn; 1 the sprite file is malformed or a file could not
be read or written; 2 a usage error.
)";

const char kImportUsage[] =
    R"(usage: qvsprites import [OPTIONS] PICTURE.png OUTPUT

Reads the shapes of a PNG picture, drawn in cells side by side as qvsprites --grid draws
them, and writes them to OUTPUT as the character definition file an engine writes for
qvdefine (qvchrdef.tmp), or with --basic as BASIC DATA lines to paste into an engine.
The picture's width and height must be whole numbers of cells. Cells are numbered left
to right, then top to bottom: the cell at position k (from 0) is character number
FIRST + k. A cell whose pixels are all fully transparent holds no shape and is left out.
Every other pixel must be fully transparent (colour 0) or opaque in exactly one of the
mode's colours; any other pixel is refused, with its place and colour, and nothing is
written. OUTPUT is written under OUTPUT.XXXXXXXX.new and renamed when it is complete.

Options:
  -m, --mode MODE          the display mode whose colours the picture holds: 11, 12 or
                           13 (default 12)
      --cell SIZE          small (16 x 12 pixels, the default) or large (32 x 30)
      --first N            the character number of the first cell (default 1)
  -b, --background VALUE   the colour value of colour 0 (as for the sheet); it is also
                           written to OUTPUT (default: colour 0 as the mode starts, and -1)
      --basic              write BASIC DATA lines instead of the character file
  -h, --help               show this text

Exit status: 0 OUTPUT was written; 1 the picture was refused or a file could not be read
or written; 2 a usage error.
)";

namespace {

// The whole text must be the number. from_chars stops at the first character it cannot use, so
// "12x" is refused because `end` falls short, and a value too large for 64 bits sets `error`. A
// leading minus is taken, but a plus or a space is not.
std::optional<std::int64_t> ParseInteger(std::string_view text, int base = 10) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// Decimal, &Hhex (as QBasic writes it) or 0xhex.
std::optional<std::int64_t> ParseColourValue(std::string_view text) {
  for (std::string_view prefix : {"&H", "&h", "0x", "0X"}) {
    if (text.substr(0, prefix.size()) == prefix) {
      const std::string_view digits = text.substr(prefix.size());
      // from_chars would accept a minus after the prefix, so "&H-5" is refused here and a negative
      // value has to be decimal. "0x141E1E" passes and gives 1318430.
      if (!digits.empty() && digits[0] == '-') return std::nullopt;
      return ParseInteger(digits, 16);
    }
  }
  return ParseInteger(text);
}

struct Flag {
  char short_name;  // 0: none
  std::string_view long_name;
  bool takes_value = true;
};

// The flags given, in order, with their values, and the other arguments.
struct Arguments {
  // The pointers lead into the table given to SplitArguments and the views into the caller's
  // arguments, so both must outlive this struct.
  std::vector<std::pair<const Flag*, std::string_view>> flags;
  std::vector<std::string_view> files;
  bool help = false;
};

std::variant<Arguments, std::string> SplitArguments(std::span<const std::string_view> args,
                                                    std::span<const Flag> known) {
  Arguments out;
  bool only_files = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // An empty argument or a lone "-" is too short to be a flag and counts as a file, as does
    // everything after "--".
    if (only_files || arg.size() < 2 || arg[0] != '-') {
      out.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      only_files = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      // Returns at once, so later arguments are not looked at, but an error in an earlier one has
      // already been returned.
      out.help = true;
      return out;
    }
    // The flag, and its value after "=", joined ("-m13") or as the next argument.
    const Flag* flag = nullptr;
    std::optional<std::string_view> value;
    for (const Flag& f : known) {
      // The name must end the argument or be followed by "=", so "--modes" does not match "mode".
      // For "--mode=13" the value starts at 3 + 4 = 7 and is "13". "--mode=" gives an empty value
      // and does not use the next argument.
      if (arg.substr(0, 2) == "--" && arg.substr(2, f.long_name.size()) == f.long_name &&
          (arg.size() == 2 + f.long_name.size() || arg[2 + f.long_name.size()] == '=')) {
        flag = &f;
        if (arg.size() > 2 + f.long_name.size()) value = arg.substr(3 + f.long_name.size());
      } else if (f.short_name != 0 && arg[0] == '-' && arg[1] == f.short_name) {
        flag = &f;
        if (arg.size() > 2) value = arg.substr(2);
      }
      if (flag) break;
    }
    if (!flag) return "unknown option '" + std::string(arg) + "'";
    if (!flag->takes_value) {
      // Short flags cannot be run together: "-gs" is read as --grid with the value "s" and ends
      // here.
      if (value) return "--" + std::string(flag->long_name) + " takes no value";
      out.flags.emplace_back(flag, std::string_view());
      continue;
    }
    if (!value) {
      if (i + 1 == args.size()) return "--" + std::string(flag->long_name) + " needs a value";
      // The next argument is taken as it stands, even with a leading "-", so "--background -1"
      // works. The ++i keeps the loop from reading it again.
      value = args[++i];
    }
    out.flags.emplace_back(flag, *value);
  }
  return out;
}

std::string InRange(std::string_view name, std::string_view value, int low, int high, int& out) {
  const auto parsed = ParseInteger(value);
  // Compared in 64 bits before the cast to int. Otherwise 4294967297 would be cut down to 1 and
  // pass. On an error `out` keeps its old value.
  if (!parsed || *parsed < low || *parsed > high) {
    return "--" + std::string(name) + ": '" + std::string(value) + "' is not a whole number from " +
           std::to_string(low) + " to " + std::to_string(high);
  }
  out = static_cast<int>(*parsed);
  return "";
}

std::string ModeOption(std::string_view value, ScreenMode& mode) {
  const auto parsed = ParseScreenMode(value);
  // A mode that parses is still refused unless its geometry is a graphics one.
  if (!parsed || !GeometryOf(*parsed).graphics) {
    return "--mode: '" + std::string(value) + "' is not 11, 12 or 13";
  }
  mode = *parsed;
  return "";
}

// Checks just that the text is a number. One that is no colour, such as 64, passes here and is
// refused by ShapeIntensities.
std::string BackgroundOption(std::string_view value, std::int64_t& background) {
  const auto colour = ParseColourValue(value);
  if (!colour) return "--background: '" + std::string(value) + "' is not a number";
  background = *colour;
  return "";
}

// ParseSheetOptions switches on the short name, so each entry needs a letter of its own and a case
// there. A flag without a case would be accepted and have no effect.
constexpr Flag kSheetFlags[] = {{'m', "mode"},       {'b', "background"}, {'s', "scale"},
                                {'c', "columns"},    {'l', "limit"},      {'t', "terminal"},
                                {'g', "grid", false}};

// Some of these have no letter, so ParseImportOptions tells the flags apart by their long names.
constexpr Flag kImportFlags[] = {
    {'m', "mode"}, {0, "cell"}, {0, "first"}, {'b', "background"}, {0, "basic", false}};

}  // namespace

std::variant<SheetOptions, std::string> ParseSheetOptions(std::span<const std::string_view> args) {
  SheetOptions options;
  const auto split = SplitArguments(args, kSheetFlags);
  if (const auto* error = std::get_if<std::string>(&split)) return *error;
  const Arguments& arguments = std::get<Arguments>(split);
  if (arguments.help) {
    options.help = true;
    return options;
  }
  // Collected rather than refused on the spot, because --grid may come later: "--limit 5 --grid"
  // and "--grid --limit 5" get the same message. With several, the first one given is named.
  std::vector<std::string_view> not_for_grid;
  // Flags are applied in the order given, so when one is repeated the last value stays.
  for (const auto& [flag, value] : arguments.flags) {
    std::string error;
    switch (flag->short_name) {
      case 'm':
        error = ModeOption(value, options.mode);
        break;
      case 'b':
        error = BackgroundOption(value, options.background);
        break;
      case 's': {
        int scale = 0;
        error = InRange("scale", value, 1, 32, scale);
        options.scale = scale;
        not_for_grid.push_back(flag->long_name);
        break;
      }
      case 'c':
        error = InRange("columns", value, 1, 256, options.columns);
        break;
      case 'l':
        error = InRange("limit", value, 0, 1 << 30, options.limit);
        not_for_grid.push_back(flag->long_name);
        break;
      case 't':
        if (value == "auto") {
          options.terminal = ShowOnTerminal::kAuto;
        } else if (value == "always") {
          options.terminal = ShowOnTerminal::kAlways;
        } else if (value == "never") {
          options.terminal = ShowOnTerminal::kNever;
        } else {
          return "--terminal: '" + std::string(value) + "' is not auto, always or never";
        }
        not_for_grid.push_back(flag->long_name);
        break;
      case 'g':
        options.grid = true;
        break;
    }
    if (!error.empty()) return error;
  }
  const std::vector<std::string_view>& files = arguments.files;
  if (options.grid && !not_for_grid.empty()) {
    return "--" + std::string(not_for_grid.front()) + " does not go with --grid";
  }
  if (files.empty()) return "no sprite file given";
  if (files.size() > 2) return "too many arguments: '" + std::string(files[2]) + "'";
  if (options.grid && files.size() < 2) return "--grid needs a PICTURE.png to draw on";
  options.sprite_file = files[0];
  if (files.size() == 2) options.sheet_file = files[1];
  return options;
}

// Follows the same two passes as ParseSheetOptions, but needs exactly two files. Help returns
// before they are counted, so it can be asked for alone.
std::variant<ImportOptions, std::string> ParseImportOptions(
    std::span<const std::string_view> args) {
  ImportOptions options;
  const auto split = SplitArguments(args, kImportFlags);
  if (const auto* error = std::get_if<std::string>(&split)) return *error;
  const Arguments& arguments = std::get<Arguments>(split);
  if (arguments.help) {
    options.help = true;
    return options;
  }
  for (const auto& [flag, value] : arguments.flags) {
    std::string error;
    if (flag->long_name == "mode") {
      error = ModeOption(value, options.mode);
    } else if (flag->long_name == "background") {
      error = BackgroundOption(value, options.background);
    } else if (flag->long_name == "cell") {
      if (value == kSmallCell.name) {
        options.cell = kSmallCell;
      } else if (value == kLargeCell.name) {
        options.cell = kLargeCell;
      } else {
        return "--cell: '" + std::string(value) + "' is not small or large";
      }
    } else if (flag->long_name == "first") {
      // The upper bound keeps the first cell's number below kEndSentinel, the value ShapeListing
      // writes to end a character file.
      error = InRange("first", value, kLowestFirst, kEndSentinel - 1, options.first);
    } else if (flag->long_name == "basic") {
      options.basic = true;
    }
    if (!error.empty()) return error;
  }
  const std::vector<std::string_view>& files = arguments.files;
  if (files.empty()) return "no picture given";
  if (files.size() == 1) return "no OUTPUT given";
  if (files.size() > 2) return "too many arguments: '" + std::string(files[2]) + "'";
  options.picture = files[0];
  options.output = files[1];
  return options;
}

}  // namespace qv::sprites
