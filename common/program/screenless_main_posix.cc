/*
 * Settles how a failed write comes back before the platform is made, then hands over to the
 * platform-free part.
 */
#include "common/program/screenless_main.h"
#include "common/program/write_failures.h"

namespace qv {

int RunScreenlessMain(std::string_view program, const ScreenlessRun& run) {
  TakeWriteFailuresAsErrors(ClosedPipe::kIsAWriteError);
  ProgramPlatform platform = NewSystemPlatform();
  return RunScreenlessWith(program, platform, run);
}

}  // namespace qv
