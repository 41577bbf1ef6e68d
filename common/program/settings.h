#ifndef QV_COMMON_PROGRAM_SETTINGS_H_
#define QV_COMMON_PROGRAM_SETTINGS_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "common/program/program_platform.h"
#include "common/screen/display.h"

namespace qv {

// Where the display is shown: a live view on the terminal, plain text, or nowhere.
enum class ViewKind { kTerminal, kPlain, kNone };

// What the environment's settings say, as the programs take them: each field is filled by
// its row of SettingRows(); one whose variable is unset keeps its default here.
struct Settings {
  ScreenMode start_mode = ScreenMode::kSixteenColour;  // QV_SCREEN_MODE
  std::optional<ViewKind> view;                        // QV_DISPLAY; unset: as the output is
  std::string snapshot_prefix;                         // QV_SNAPSHOT; empty: no snapshots
  std::optional<std::string> no_color;                 // NO_COLOR, TERM and COLORTERM, as set,
  std::optional<std::string> term;                     // for ColourDepthFrom and the choice of
  std::optional<std::string> colorterm;                // a view
  std::optional<int> columns;                          // COLUMNS, a whole number above 0
};

// The programs that read a setting, as bits: qvverify and qvdefine, which read the same
// ones, and qvsprites.
enum SettingReaders : unsigned {
  kScreenPrograms = 1u << 0,
  kSpriteTool = 1u << 1,
};

// One environment setting: its variable, who reads it, how a value is taken and refused,
// and what the guides' settings tables say of it ("Values" and "When unset"), which a test
// holds them to.
struct SettingRow {
  std::string_view name;
  unsigned readers;  // SettingReaders
  // Takes a set value into `settings`; false when the value is refused.
  bool (*take)(std::string_view value, Settings& settings);
  std::string_view accepted;  // the values a refusal names; empty: none is ever refused
  std::string_view meaning;
  std::string_view when_unset;
};

// The settings, in the order in which they are read and documented.
std::span<const SettingRow> SettingRows();

// The settings that `readers` read, each looked up once through `lookup` in the table's
// order; or the error text of the first whose value is refused:
// "NAME: unknown value 'VALUE' (accepted: ...)", the value shown as ShownValue (shown_value.h)
// shows it, with its length when it is cut.
std::variant<Settings, std::string> ReadSettings(const EnvironmentLookup& lookup, unsigned readers);

}  // namespace qv

#endif  // QV_COMMON_PROGRAM_SETTINGS_H_
