#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string_view>

#include "common/program_environment.h"
#include "common/sink_from_environment.h"

namespace qv {
namespace {

std::optional<std::string_view> Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string_view>(value) : std::nullopt;
}

}  // namespace

ProgramEnvironment ReadProgramEnvironment() {
  ProgramEnvironment environment;
  auto mode = ScreenModeFromEnvironment(Variable("QV_SCREEN_MODE"));
  if (auto* error = std::get_if<std::string>(&mode)) {
    environment.error = *error;
    return environment;
  }
  environment.start_mode = std::get<ScreenMode>(mode);
  const DisplayVariables variables{Variable("QV_DISPLAY"), Variable("QV_SNAPSHOT"),
                                   Variable("TERM")};
  auto sink = SinkFromEnvironment(variables, STDOUT_FILENO, stdout);
  if (auto* error = std::get_if<std::string>(&sink)) {
    environment.error = *error;
    return environment;
  }
  environment.sink = std::move(std::get<std::unique_ptr<DisplaySink>>(sink));
  return environment;
}

}  // namespace qv
