/*
 * Ignoring the signals leaves the failed write to return EFBIG or EPIPE.
 */
#include <csignal>

#include "common/program/write_failures.h"

namespace qv {

void TakeWriteFailuresAsErrors(ClosedPipe closed_pipe) {
  std::signal(SIGXFSZ, SIG_IGN);
  if (closed_pipe == ClosedPipe::kIsAWriteError) std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace qv
