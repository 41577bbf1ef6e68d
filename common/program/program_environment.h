#ifndef QV_COMMON_PROGRAM_PROGRAM_ENVIRONMENT_H_
#define QV_COMMON_PROGRAM_PROGRAM_ENVIRONMENT_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "common/screen/display.h"
#include "common/screen/display_sink.h"

namespace qv {

// The exit status when the environment variables cannot be made sense of.
inline constexpr int kEnvironmentErrorExitStatus = 2;

// What the environment says about the display: QV_SCREEN_MODE (the mode the display is in
// at start: 3, 11, 12 or 13; unset means 12), QV_DISPLAY (terminal, plain or none; unset
// means terminal on a terminal whose TERM is not dumb, else plain), QV_SNAPSHOT (a path
// prefix for snapshot files), and NO_COLOR, TERM and COLORTERM for the terminal view's
// colours.
struct ProgramEnvironment {
  ScreenMode start_mode = ScreenMode::kSixteenColour;
  std::unique_ptr<DisplaySink> sink;
};

// Reads the variables from the process environment; standard output is where the
// display is shown. Returns the error text of the first variable whose value is not
// accepted instead.
std::variant<ProgramEnvironment, std::string> ReadProgramEnvironment();

// The value of an environment variable, or nothing when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// What ReadProgramEnvironment makes of the variables that `lookup` gives, for a standard
// output that is a terminal when `out_is_terminal`: each platform's ReadProgramEnvironment
// asks its system and hands the answers here.
std::variant<ProgramEnvironment, std::string> ProgramEnvironmentFrom(
    const EnvironmentLookup& lookup, bool out_is_terminal);

}  // namespace qv

#endif  // QV_COMMON_PROGRAM_PROGRAM_ENVIRONMENT_H_
