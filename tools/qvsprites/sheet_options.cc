/*
 * Turns the command line into a SheetOptions or a single error text, without printing or exiting
 * itself. The parser walks the arguments once, finds each option in a table, takes its value from
 * one of three places and checks it at once, so the first bad option is the one reported. File
 * names are collected on the way and counted at the end. When an option is repeated, the later
 * value replaces the earlier one.
 */
#include "tools/qvsprites/sheet_options.h"

#include <charconv>
#include <vector>

namespace qv::sprites {

// The ranges and defaults named here are held elsewhere too: ranges in ParseSheetOptions(),
// defaults in SheetOptions, and the default scale in RunSheet(). Change them together.
const char kSheetUsage[] =
    R"(usage: qvsprites [OPTIONS] SPRITE_FILE [SHEET.png]

Draws every shape of a sprite definition file (qvsprdef.tmp, as qvdefine writes it) on
a PNG contact sheet: each shape enlarged, in the palette's colours, labelled with its
character number. When standard output is a terminal, the same sheet is shown there.
The file is checked first, line by line, against what qvdefine writes in the mode given;
the first fault is reported with its line number and nothing is drawn.

Options:
  -m, --mode MODE          the display mode qvdefine ran in: 11, 12 or 13 (default 12)
  -b, --background VALUE   the colour value the engine gave colour 0 (the background
                           colour of qvchrdef.tmp: red + 256 * green + 65536 * blue,
                           each 0 to 63; decimal, or hexadecimal as &H141E1E or
                           0x141E1E); negative: colour 0 as the mode starts (default)
  -s, --scale N            sheet pixels per shape pixel, 1 to 32 (default 8 for the
                           small cell, 4 for the large)
  -c, --columns N          shapes per row of the sheet, 1 to 256 (default 8)
  -l, --limit N            draw at most the first N shapes, 0 for all (default 1000);
                           the whole file is checked all the same
  -t, --terminal WHEN      show the sheet on standard output: auto (when it is a
                           terminal; the default), always, never
  -h, --help               show this text

Exit status: 0 the sheet was drawn; 1 the sprite file is malformed or a file could not
be read or written; 2 a usage error.
)";

namespace {

// The whole text must be one number: "12x", " 12", "+12", an empty text and a value beyond 64 bits
// all give nullopt. A leading minus is accepted.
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
  // The prefix is cut off because from_chars does not accept one, even in base 16. "&H141E1E"
  // leaves 141E1E, which is blue 20, green 30 and red 30.
  for (std::string_view prefix : {"&H", "&h", "0x", "0X"}) {
    if (text.substr(0, prefix.size()) == prefix) {
      const std::string_view digits = text.substr(prefix.size());
      // Otherwise "&H-1" would be read as -1, which means that no background was given.
      if (!digits.empty() && digits[0] == '-') return std::nullopt;
      return ParseInteger(digits, 16);
    }
  }
  return ParseInteger(text);
}

struct Flag {
  char short_name;
  std::string_view long_name;
};

// The short name also selects the case in ParseSheetOptions(), so a new entry needs a case there.
// --help is absent because it takes no value.
constexpr Flag kFlags[] = {{'m', "mode"},    {'b', "background"}, {'s', "scale"},
                           {'c', "columns"}, {'l', "limit"},      {'t', "terminal"}};

// Returns an empty string on success; on failure `out` keeps its value. The range is checked in 64
// bits before narrowing, so 4294967304 is refused and does not wrap to 8.
std::string InRange(std::string_view name, std::string_view value, int low, int high, int& out) {
  const auto parsed = ParseInteger(value);
  if (!parsed || *parsed < low || *parsed > high) {
    return "--" + std::string(name) + ": '" + std::string(value) + "' is not a whole number from " +
           std::to_string(low) + " to " + std::to_string(high);
  }
  out = static_cast<int>(*parsed);
  return "";
}

}  // namespace

std::variant<SheetOptions, std::string> ParseSheetOptions(std::span<const std::string_view> args) {
  SheetOptions options;
  std::vector<std::string_view> files;
  bool only_files = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // A lone "-" and an empty argument count as file names, as does everything after "--".
    if (only_files || arg.size() < 2 || arg[0] != '-') {
      files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      only_files = true;
      continue;
    }
    // Returns at once, so nothing after it is checked and no file name is needed; an error in an
    // earlier option still comes first.
    if (arg == "-h" || arg == "--help") {
      options.help = true;
      return options;
    }
    // The flag, and its value after "=", joined ("-m13") or as the next argument.
    const Flag* flag = nullptr;
    std::optional<std::string_view> value;
    for (const Flag& f : kFlags) {
      // The name must end the argument or be followed by "=", so "--modes=12" does not pass for
      // "--mode". In "--mode=13" the value starts at 3 + 4 = 7. An empty value after "=" still
      // counts as given and is left to the option's own check.
      if (arg.substr(0, 2) == "--" && arg.substr(2, f.long_name.size()) == f.long_name &&
          (arg.size() == 2 + f.long_name.size() || arg[2 + f.long_name.size()] == '=')) {
        flag = &f;
        if (arg.size() > 2 + f.long_name.size()) value = arg.substr(3 + f.long_name.size());
      } else if (arg[0] == '-' && arg[1] == f.short_name) {
        flag = &f;
        // Everything after the letter is the value, "=" included: "-s=3" yields "=3", which is
        // refused.
        if (arg.size() > 2) value = arg.substr(2);
      }
      if (flag) break;
    }
    if (!flag) return "unknown option '" + std::string(arg) + "'";
    if (!value) {
      if (i + 1 == args.size()) return "--" + std::string(flag->long_name) + " needs a value";
      // The next argument is taken whatever it looks like, so "-b -1" works; ++i keeps it from
      // being read again as an option.
      value = args[++i];
    }
    std::string error;
    switch (flag->short_name) {
      case 'm': {
        const auto mode = ParseScreenMode(*value);
        if (!mode || !GeometryOf(*mode).graphics) {
          return "--mode: '" + std::string(*value) + "' is not 11, 12 or 13";
        }
        options.mode = *mode;
        break;
      }
      case 'b': {
        const auto colour = ParseColourValue(*value);
        if (!colour) return "--background: '" + std::string(*value) + "' is not a number";
        options.background = *colour;
        break;
      }
      case 's': {
        // InRange() needs a plain int, while options.scale is optional. The assignment after a
        // failure does no harm, as the options are dropped below.
        int scale = 0;
        error = InRange("scale", *value, 1, 32, scale);
        options.scale = scale;
        break;
      }
      case 'c':
        error = InRange("columns", *value, 1, 256, options.columns);
        break;
      case 'l':
        error = InRange("limit", *value, 0, 1 << 30, options.limit);
        break;
      case 't':
        if (*value == "auto") {
          options.terminal = ShowOnTerminal::kAuto;
        } else if (*value == "always") {
          options.terminal = ShowOnTerminal::kAlways;
        } else if (*value == "never") {
          options.terminal = ShowOnTerminal::kNever;
        } else {
          return "--terminal: '" + std::string(*value) + "' is not auto, always or never";
        }
        break;
    }
    // Reports what InRange() found; the other cases return their errors directly.
    if (!error.empty()) return error;
  }
  if (files.empty()) return "no sprite file given";
  if (files.size() > 2) return "too many arguments: '" + std::string(files[2]) + "'";
  options.sprite_file = files[0];
  if (files.size() == 2) options.sheet_file = files[1];
  return options;
}

}  // namespace qv::sprites
