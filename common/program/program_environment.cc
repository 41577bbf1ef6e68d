#include "common/program/program_environment.h"

#include <iterator>

#include "common/program/kit_file_names.h"
#include "common/program/settings.h"
#include "common/program/sink_from_environment.h"

namespace qv {

std::variant<ProgramEnvironment, std::string> ProgramEnvironmentFrom(ProgramPlatform& platform) {
  auto read = ReadSettings(platform.environment, kScreenPrograms);
  if (auto* error = std::get_if<std::string>(&read)) return std::move(*error);
  const Settings& settings = std::get<Settings>(read);
  // A snapshot named like a kit file (QV_SNAPSHOT=readme) would replace it.
  const std::vector<std::string> kit_files(std::begin(kKitFileNames), std::end(kKitFileNames));
  return ProgramEnvironment{
      .start_mode = settings.start_mode,
      .sink = SinkFromEnvironment(
          settings, DisplayOutputs{*platform.terminal, platform.out, platform.diagnostics},
          kit_files),
  };
}

}  // namespace qv
