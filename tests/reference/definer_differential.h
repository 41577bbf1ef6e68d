#ifndef QV_TESTS_REFERENCE_DEFINER_DIFFERENTIAL_H_
#define QV_TESTS_REFERENCE_DEFINER_DIFFERENTIAL_H_

#include <string>
#include <string_view>

#include "common/screen/display.h"

namespace qv::testing {

// Runs `input` as qvchrdef.tmp through the definer the program's way and the
// straightforward reference way (tests/reference), with the display in `mode`, and
// compares byte for byte:
// - the items the run reads, read by both readers as the run reads them: each value, or
//   the failure with its number and place, for several sizes of read;
// - a whole run on an in-memory kit, once with the program's stages and once with the
//   reference ones: the sprite file (or its absence, and the temporary file's), the
//   screen's pixels, text and palette, the key waits, and the diagnostic on standard error.
// Returns "" when all agree, else what differs first. Made for tests and fuzz targets.
std::string CompareDefinerPaths(std::string_view input, ScreenMode mode);

}  // namespace qv::testing

#endif  // QV_TESTS_REFERENCE_DEFINER_DIFFERENTIAL_H_
