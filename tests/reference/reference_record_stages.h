#ifndef QV_TESTS_REFERENCE_REFERENCE_RECORD_STAGES_H_
#define QV_TESTS_REFERENCE_REFERENCE_RECORD_STAGES_H_

#include <cstdint>
#include <span>
#include <string>

#include "common/platform/file_system.h"
#include "common/screen/display.h"
#include "definer/cell_geometry.h"
#include "definer/record_stages.h"
#include "definer/shape_rasteriser.h"

namespace qv::reference {

// The stages of a record with a shape written the straightforward way: a pixel at a time,
// a value at a time, the float's digits from to_chars. Same contracts as the program's
// draw_shape, capture_cell, FormatSingle and write_shape_record.
void draw_shape(Display& display, const RowTable& rows, int width, int height);
void capture_cell(const Display& display, int width, int height, ImageBlockBuffer& buffer);
std::string FormatSingle(float value);
void write_shape_record(OutputFile& out, float character_number,
                        std::span<const std::uint8_t, kImageBufferBytes> buffer);

// The three together, for RunDefiner.
extern const RecordStages kRecordStages;

}  // namespace qv::reference

#endif  // QV_TESTS_REFERENCE_REFERENCE_RECORD_STAGES_H_
