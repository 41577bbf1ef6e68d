#ifndef QV_FUZZ_SPRITE_FILE_CHECK_H_
#define QV_FUZZ_SPRITE_FILE_CHECK_H_

#include <string_view>

#include "common/screen/display.h"

namespace qv::fuzzing {

// Traps unless `sprites` is a complete qvsprdef.tmp written in a display of `geometry`:
// every line ends with CR LF; 14 lines a record, then the terminator "99"; a record is
// the character number in its float form and 13 value lines of 13 integers; each record's
// image block has the width and height of one cell (the same for every record), fits the
// buffer, has 0 wherever the block has no byte, and its pixel row 0 and pixel column 0
// are colour 0.
void CheckSpriteFile(std::string_view sprites, const ModeGeometry& geometry);

}  // namespace qv::fuzzing

#endif  // QV_FUZZ_SPRITE_FILE_CHECK_H_
