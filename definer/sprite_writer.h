#ifndef QV_DEFINER_SPRITE_WRITER_H_
#define QV_DEFINER_SPRITE_WRITER_H_

#include <cstdint>
#include <span>

#include "common/platform/file_system.h"
#include "definer/cell_geometry.h"

namespace qv {

// `write_shape_record` and `write_terminator_line` keep the lower-case names the kit's
// documentation gives these procedures; every other function is CamelCase.

// Appends one shape record to qvsprdef.tmp: the character number line (FormatSingle),
// then thirteen value lines, line j holding values 13j to 13j + 12 of `buffer` read as
// signed 32-bit little-endian integers, separated by single commas. Every line ends with
// CR LF. The record goes out in one Write; failures of `out` propagate.
void write_shape_record(OutputFile& out, float character_number,
                        std::span<const std::uint8_t, kImageBufferBytes> buffer);

// Appends the terminator line "99" CR LF. Failures of `out` propagate.
void write_terminator_line(OutputFile& out);

}  // namespace qv

#endif  // QV_DEFINER_SPRITE_WRITER_H_
