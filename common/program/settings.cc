/*
 * Turns environment variables into a Settings value by walking one table, kRows. Each row ties a
 * variable to the programs that read it and to a function that stores its value or refuses it.
 * ReadSettings passes over the rows of other programs, looks the rest up in table order and stops
 * at the first refusal, whose text UnknownValue builds. A variable that is unset leaves the
 * default in Settings untouched.
 */
#include "common/program/settings.h"

#include <charconv>
#include <string>

#include "common/runtime/shown_value.h"

namespace qv {
namespace {

std::string UnknownValue(std::string_view variable, std::string_view value,
                         std::string_view accepted) {
  std::string text = std::string(variable) + ": unknown value '" + ShownValue(value) + "' (";
  // The length is told only for a value too long to be shown whole: 65 bytes give "(65 bytes;
  // accepted: ...", while 64 give "(accepted: ..." at once.
  if (value.size() > kShownBytes) text += std::to_string(value.size()) + " bytes; ";
  return text + "accepted: " + std::string(accepted) + ")";
}

bool TakeScreenMode(std::string_view value, Settings& settings) {
  const std::optional<ScreenMode> mode = ParseScreenMode(value);
  if (mode) settings.start_mode = *mode;
  return mode.has_value();
}

bool TakeView(std::string_view value, Settings& settings) {
  if (value == "terminal") {
    settings.view = ViewKind::kTerminal;
  } else if (value == "plain") {
    settings.view = ViewKind::kPlain;
  } else if (value == "none") {
    settings.view = ViewKind::kNone;
  } else {
    return false;
  }
  return true;
}

// A text, kept as set.
template <auto field>
bool TakeText(std::string_view value, Settings& settings) {
  // The field is a template argument, so each row gets a plain function of its own to point to. An
  // empty value is stored too, which leaves an optional field set but empty, not unset.
  settings.*field = std::string(value);
  return true;
}

// A width that is not a whole number above 0 is passed over, as if unset.
bool TakeColumns(std::string_view value, Settings& settings) {
  int columns = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), columns);
  // from_chars skips no blanks and stops at the first character that does not fit, so the end is
  // checked as well as the error: "60x" yields 60 but stops before the x, and 2147483648 is out of
  // range for a 32-bit int.
  if (error == std::errc() && end == value.data() + value.size() && columns > 0) {
    settings.columns = columns;
  }
  return true;
}

constexpr unsigned kAllPrograms = kScreenPrograms | kSpriteTool;

// The order decides which refusal is told when several values are bad: QV_SCREEN_MODE comes before
// QV_DISPLAY.
const SettingRow kRows[] = {
    {"QV_SCREEN_MODE", kScreenPrograms, TakeScreenMode, "3, 11, 12, 13",
     "the display mode at the program's start, as the PC numbers it: `3` (80 × 25 text), `11` "
     "(640 × 480, 2 colours), `12` (640 × 480, 16 colours), `13` (320 × 200, 256 colours)",
     "`12`, the kit's own mode"},
    {"QV_DISPLAY", kScreenPrograms, TakeView, "terminal, plain, none",
     "where the display is shown: `terminal`, `plain` or `none`",
     "`terminal` when standard output is a terminal and `TERM` is not `dumb`, else `plain`"},
    {"QV_SNAPSHOT", kScreenPrograms, TakeText<&Settings::snapshot_prefix>, "",
     "a path prefix: the program writes `PREFIX.txt` and `PREFIX.png`", "no snapshots"},
    {"NO_COLOR", kAllPrograms, TakeText<&Settings::no_color>, "",
     "set and not empty: the terminal view uses no colour", "colour as the terminal allows"},
    {"TERM", kAllPrograms, TakeText<&Settings::term>, "",
     "the terminal's type: `dumb` has no colour (and, with `QV_DISPLAY` unset, plain text), "
     "one containing `256color` 256 colours",
     "the 16 standard colours"},
    {"COLORTERM", kAllPrograms, TakeText<&Settings::colorterm>, "",
     "`truecolor` or `24bit`: the terminal view uses 24-bit colour",
     "256 colours when `TERM` contains `256color`, else the 16 standard colours; none for "
     "`TERM=dumb`"},
    {"COLUMNS", kSpriteTool, TakeColumns, "",
     "a whole number above 0: the width `qvsprites` fits its shapes to when standard output is "
     "not a terminal that tells its width",
     "80"},
};

}  // namespace

std::span<const SettingRow> SettingRows() { return kRows; }

std::variant<Settings, std::string> ReadSettings(const EnvironmentLookup& lookup,
                                                 unsigned readers) {
  Settings settings;
  for (const SettingRow& row : kRows) {
    if ((row.readers & readers) == 0) continue;
    // A string_view need not end in a null character, which a name passed as const char* needs,
    // hence the copy.
    const std::optional<std::string> value = lookup(std::string(row.name).c_str());
    if (value && !row.take(*value, settings)) return UnknownValue(row.name, *value, row.accepted);
  }
  return settings;
}

}  // namespace qv
