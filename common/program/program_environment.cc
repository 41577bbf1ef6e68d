#include "common/program/program_environment.h"

#include <iterator>

#include "common/program/kit_file_names.h"
#include "common/program/sink_from_environment.h"

namespace qv {

std::variant<ProgramEnvironment, std::string> ProgramEnvironmentFrom(ProgramPlatform& platform) {
  const EnvironmentLookup& lookup = platform.environment;
  ProgramEnvironment environment;
  auto mode = ScreenModeFromEnvironment(lookup("QV_SCREEN_MODE"));
  if (auto* error = std::get_if<std::string>(&mode)) return std::move(*error);
  environment.start_mode = std::get<ScreenMode>(mode);
  // The values live here while the sink is made, which copies what it keeps.
  const auto display = lookup("QV_DISPLAY"), snapshot = lookup("QV_SNAPSHOT"),
             term = lookup("TERM"), no_color = lookup("NO_COLOR"), colorterm = lookup("COLORTERM");
  const DisplayVariables variables{display, snapshot, term, no_color, colorterm};
  // A snapshot named like a kit file (QV_SNAPSHOT=readme) would replace it.
  const std::vector<std::string> kit_files(std::begin(kKitFileNames), std::end(kKitFileNames));
  auto sink = SinkFromEnvironment(
      variables, DisplayOutputs{*platform.terminal, platform.out, platform.diagnostics}, kit_files);
  if (auto* error = std::get_if<std::string>(&sink)) return std::move(*error);
  environment.sink = std::move(std::get<std::unique_ptr<DisplaySink>>(sink));
  return environment;
}

}  // namespace qv
