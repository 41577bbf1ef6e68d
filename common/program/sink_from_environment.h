#ifndef QV_COMMON_PROGRAM_SINK_FROM_ENVIRONMENT_H_
#define QV_COMMON_PROGRAM_SINK_FROM_ENVIRONMENT_H_

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/platform/terminal_device.h"
#include "common/screen/display.h"
#include "common/screen/display_sink.h"
#include "common/screen/terminal_frame.h"

namespace qv {

// The environment variables that say where and how the display is shown, as the program
// found them; nullopt for one that is unset.
struct DisplayVariables {
  std::optional<std::string_view> display;         // QV_DISPLAY: terminal, plain or none
  std::optional<std::string_view> snapshot;        // QV_SNAPSHOT: a path prefix for snapshots
  std::optional<std::string_view> term;            // TERM
  std::optional<std::string_view> no_color = {};   // NO_COLOR, for the terminal view's colours
  std::optional<std::string_view> colorterm = {};  // COLORTERM, likewise
};

enum class ViewKind { kTerminal, kPlain, kNone };

struct DisplayChoice {
  ViewKind view;
  std::string snapshot_prefix;  // empty: no snapshots
  bool operator==(const DisplayChoice&) const = default;
};

// What the variables ask for. An unset QV_DISPLAY means the terminal view when standard
// output is a terminal and TERM is not "dumb", else plain text. QV_SNAPSHOT counts when set
// and not empty. Any other QV_DISPLAY value gives the error text
// "QV_DISPLAY: unknown value '<value>' (accepted: terminal, plain, none)".
std::variant<DisplayChoice, std::string> ChooseDisplay(const DisplayVariables& variables,
                                                       bool out_is_terminal);

// Where the display is shown: standard output as a terminal, which the terminal view draws
// on (and which tells whether it is one), and as a stream, which the plain view prints to;
// and standard error, where a snapshot that cannot be written is told.
struct DisplayOutputs {
  TerminalDevice& terminal;
  std::FILE* out;
  std::FILE* diagnostics;
};

// The program's sink as ChooseDisplay decides, with the snapshot sink after the view when
// snapshots are asked for; or ChooseDisplay's error text. The snapshots keep clear of the
// files named `kit_files` (see NewSnapshotSink). The terminal view shows the colours that
// ColourDepthFrom gives for the variables; `outputs.terminal` must outlive the sink.
std::variant<std::unique_ptr<DisplaySink>, std::string> SinkFromEnvironment(
    const DisplayVariables& variables, const DisplayOutputs& outputs,
    const std::vector<std::string>& kit_files = {});

// The mode the display is in at the program's start, from QV_SCREEN_MODE: "3", "11", "12"
// or "13"; unset means 12. Any other value gives the error text
// "QV_SCREEN_MODE: unknown value '<value>' (accepted: 3, 11, 12, 13)".
std::variant<ScreenMode, std::string> ScreenModeFromEnvironment(
    std::optional<std::string_view> qv_screen_mode);

}  // namespace qv

#endif  // QV_COMMON_PROGRAM_SINK_FROM_ENVIRONMENT_H_
