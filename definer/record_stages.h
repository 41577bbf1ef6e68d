#ifndef QV_DEFINER_RECORD_STAGES_H_
#define QV_DEFINER_RECORD_STAGES_H_

#include <cstdint>
#include <span>

#include "common/platform/file_system.h"
#include "common/screen/display.h"
#include "definer/cell_geometry.h"
#include "definer/shape_rasteriser.h"

namespace qv {

// What the run does with a record that has a shape: draw it, capture it, write it. The
// program has one set (draw_shape, capture_cell, write_shape_record); tests run the whole
// program with a straightforward set too and compare what comes out.
struct RecordStages {
  void (*draw)(Display& display, const RowTable& rows, int width, int height);
  void (*capture)(const Display& display, int width, int height, ImageBlockBuffer& buffer);
  void (*write)(OutputFile& out, float character_number,
                std::span<const std::uint8_t, kImageBufferBytes> buffer);
};

}  // namespace qv

#endif  // QV_DEFINER_RECORD_STAGES_H_
