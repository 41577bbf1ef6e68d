#include <unistd.h>

#include <cstdlib>

#include "common/program_environment.h"

namespace qv {

ProgramEnvironment ReadProgramEnvironment() {
  ProgramEnvironment environment;
  if (const char* mode = std::getenv("QV_SCREEN_MODE")) {
    const auto parsed = ParseScreenMode(mode);
    if (!parsed) {
      environment.error =
          std::string("QV_SCREEN_MODE: unknown value '") + mode + "' (accepted: 3, 11, 12, 13)";
      return environment;
    }
    environment.start_mode = *parsed;
  }
  const char* display = std::getenv("QV_DISPLAY");
  std::vector<std::unique_ptr<DisplaySink>> sinks;
  const std::string view = display ? display : "plain";
  if (view == "plain") {
    sinks.push_back(NewPlainSink(stdout));
  } else if (view == "none") {
    sinks.push_back(NewNullSink());
  } else {
    environment.error =
        "QV_DISPLAY: unknown value '" + view + "' (accepted: terminal, plain, none)";
    return environment;
  }
  if (const char* prefix = std::getenv("QV_SNAPSHOT"); prefix && *prefix) {
    sinks.push_back(NewSnapshotSink(prefix));
  }
  environment.sink = NewTeeSink(std::move(sinks));
  return environment;
}

}  // namespace qv
