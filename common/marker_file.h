#ifndef QV_COMMON_MARKER_FILE_H_
#define QV_COMMON_MARKER_FILE_H_

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/platform/command_interpreter.h"
#include "common/platform/file_system.h"
#include "common/runtime/error_trap.h"
#include "common/runtime/run_time_error.h"

namespace qv {

// The verification marker file and its status byte, the one link between the programs.
inline constexpr std::string_view kMarkerName = "qvcon.qv_";
inline constexpr std::int64_t kMarkerLength = 6144;
inline constexpr std::int64_t kStatusOffset = 1344;
inline constexpr char kVerified = 'V';
inline constexpr char kFailed = 'n';

// What the marker write did, for the verifier's report on standard error.
struct MarkerWriteOutcome {
  bool written = false;                 // the status byte was stored and the file closed
  bool created = false;                 // the marker was absent and this write created it
  bool removed = false;                 // created, not written, and so removed again
  std::optional<RunTimeError> failure;  // the first failure of the open, write or close
};

// The verifier's marker write: "attrib -r qvcon.qv_", open the marker for access by byte
// position (created empty when absent, read-only when it refuses writing), write `status`
// at the status offset (extending a shorter file with zero bytes so that the status byte
// is its last), close. Each step runs under `trap`, which passes over a failing step; so
// the write throws nothing and a marker that did not take it keeps what it held. A marker
// that this write created but could not write is deleted again, so that a full disk never
// leaves an empty marker that the next run would take for a corrupted one. A marker with
// more than one name (a hard link) is neither opened nor written: the failure (70) says
// why.
MarkerWriteOutcome WriteMarker(FileSystem& files, CommandInterpreter& commands, char status,
                               ResumeNextTrap& trap);

// The definer's marker read: an existence test (open for reading, close), then the byte at
// the status offset, or a zero byte when the file is shorter. Never creates or changes
// the marker, even when it vanishes between the test and the read. Throws RunTimeError
// for a failure of any step.
char ReadMarker(FileSystem& files);

}  // namespace qv

#endif  // QV_COMMON_MARKER_FILE_H_
