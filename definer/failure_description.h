#ifndef QV_DEFINER_FAILURE_DESCRIPTION_H_
#define QV_DEFINER_FAILURE_DESCRIPTION_H_

#include <cstdint>
#include <string>

#include "common/runtime/run_time_error.h"

namespace qv {

// The step a definer run is in, kept as plain numbers so that the hot loop builds no text;
// the description is put together only when something fails.
enum class DefinerStep {
  kMarker,
  kOpenCharacterFile,
  kCreateSpriteFile,
  kSizeCode,
  kBackground,
  kPalette,
  kCharacterNumber,
  kRowString,
  kDrawing,
  kCapture,
  kWriteRecord,
  kTerminator,
  kClose,
};

// Where a definer run is: its step, and for the steps of a record which record (from 1),
// which row string (from 1) and which character number.
struct DefinerPosition {
  DefinerStep step = DefinerStep::kMarker;
  std::int64_t record = 0;
  int row = 0;
  float character_number = 0;
};

// The real cause of a failure, for the one line on standard error after the error screen:
// the error's number and text, what the run was doing, and the error's context in
// brackets, e.g. "62 Input past end of file while reading row string 6 of record 1
// (character 1) from qvchrdef.tmp [qvchrdef.tmp]".
std::string DescribeFailure(const RunTimeError& error, const DefinerPosition& at);

}  // namespace qv

#endif  // QV_DEFINER_FAILURE_DESCRIPTION_H_
