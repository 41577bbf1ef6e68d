/*
 * Turns environment variables into the start mode and the display sink. The mode is settled first,
 * then the sink is chosen from the display variables and the state of standard output; the first
 * error text ends the read and is returned in place of an environment.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "common/program_environment.h"
#include "common/sink_from_environment.h"

namespace qv {
namespace {

// The one place that reads the process environment.
std::optional<std::string_view> Variable(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to nothing gives an empty view, an unset one no value. The view points into the
  // environment's own storage.
  return value ? std::optional<std::string_view>(value) : std::nullopt;
}

}  // namespace

std::variant<ProgramEnvironment, std::string> ReadProgramEnvironment() {
  ProgramEnvironment environment;
  auto mode = ScreenModeFromEnvironment(Variable("QV_SCREEN_MODE"));
  if (auto* error = std::get_if<std::string>(&mode)) return std::move(*error);
  environment.start_mode = std::get<ScreenMode>(mode);
  const DisplayVariables variables{Variable("QV_DISPLAY"), Variable("QV_SNAPSHOT"),
                                   Variable("TERM"), Variable("NO_COLOR"), Variable("COLORTERM")};
  auto sink = SinkFromEnvironment(
      variables, StandardOutput{STDOUT_FILENO, isatty(STDOUT_FILENO) == 1, stdout});
  if (auto* error = std::get_if<std::string>(&sink)) return std::move(*error);
  environment.sink = std::move(std::get<std::unique_ptr<DisplaySink>>(sink));
  return environment;
}

}  // namespace qv
