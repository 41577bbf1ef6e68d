#include "common/program/write_failures.h"

namespace qv {

// Windows sends no signal for a full file or a closed pipe: the write fails all the same.
void TakeWriteFailuresAsErrors(ClosedPipe) {}

}  // namespace qv
