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

// What the settings of qvverify and qvdefine (SettingRows) say about the display: the mode
// it is in at the start, and where it is shown.
struct ProgramEnvironment {
  ScreenMode start_mode = ScreenMode::kSixteenColour;
  std::unique_ptr<DisplaySink> sink;
};

// What the settings that `platform.environment` gives ask for: the start mode, and the
// sink that shows the display on the platform's standard output (its terminal or its
// stream), snapshots telling their failures on its standard error and never taking the name
// of one of the kit's files; the sink must not outlive `platform`. Returns the error text of the
// first setting whose value is refused instead (see ReadSettings).
std::variant<ProgramEnvironment, std::string> ProgramEnvironmentFrom(ProgramPlatform& platform);

}  // namespace qv

#endif  // QV_COMMON_PROGRAM_PROGRAM_ENVIRONMENT_H_
