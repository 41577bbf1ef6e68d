#ifndef QV_COMMON_PROGRAM_WRITE_FAILURES_H_
#define QV_COMMON_PROGRAM_WRITE_FAILURES_H_

namespace qv {

// What a write to a pipe whose reader has gone does to the process.
enum class ClosedPipe {
  kEndsTheProcess,  // the system's default
  kIsAWriteError,   // the write fails (EPIPE) and the program tells it
};

// Sets up the process, once at its start, so that a write past the file size limit fails
// (EFBIG) instead of killing it, and a temporary file is removed and the cause named; a
// write to a closed pipe does as `closed_pipe` says. Each platform's file defines it; where
// the system sends no signal for these, it does nothing.
void TakeWriteFailuresAsErrors(ClosedPipe closed_pipe);

}  // namespace qv

#endif  // QV_COMMON_PROGRAM_WRITE_FAILURES_H_
