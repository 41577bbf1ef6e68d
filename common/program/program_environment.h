#ifndef QV_COMMON_PROGRAM_PROGRAM_ENVIRONMENT_H_
#define QV_COMMON_PROGRAM_PROGRAM_ENVIRONMENT_H_

#include <memory>
#include <string>
#include <variant>

#include "common/program/program_platform.h"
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

// What the variables that `platform.environment` gives ask for: the start mode, and the
// sink that shows the display on the platform's standard output (its terminal or its
// stream), snapshots telling their failures on its standard error and never taking the name
// of one of the kit's files; the sink must not outlive `platform`. Returns the error text of the
// first variable whose value is not accepted instead.
std::variant<ProgramEnvironment, std::string> ProgramEnvironmentFrom(ProgramPlatform& platform);

}  // namespace qv

#endif  // QV_COMMON_PROGRAM_PROGRAM_ENVIRONMENT_H_
