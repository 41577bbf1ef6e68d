#include <cstdlib>

#include "common/program/program_platform.h"

namespace qv {

// Read through getenv.
std::optional<std::string> ProcessEnvironmentVariable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace qv
