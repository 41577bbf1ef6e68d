#include <unistd.h>

#include <cstdlib>

#include "common/program/program_environment.h"

namespace qv {

std::variant<ProgramEnvironment, std::string> ReadProgramEnvironment() {
  // The one place that reads the process environment.
  return ProgramEnvironmentFrom(
      [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
      },
      isatty(STDOUT_FILENO) == 1);
}

}  // namespace qv
