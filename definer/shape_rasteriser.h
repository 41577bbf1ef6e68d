#ifndef QV_DEFINER_SHAPE_RASTERISER_H_
#define QV_DEFINER_SHAPE_RASTERISER_H_

#include <array>
#include <string>

#include "common/screen/display.h"
#include "definer/cell_geometry.h"

namespace qv {

// `draw_shape` and `capture_cell` keep the lower-case names the kit's documentation gives
// these procedures; every other function is CamelCase.

// Column 1 of the definer's row table: the row strings of one record, rows 1 to the cell
// height (row 0 is never used). Each holds at most the cell width's characters, which are
// all that drawing looks at.
using RowTable = std::array<std::string, 31>;

// Draws the shape of `rows` on `display`: the character at position x of row string y
// sets pixel (x, y), for x = 1..width and y = 1..height. A missing character or one of
// value 32 or less gives colour number 0, the hexadecimal digits 0-9, A-F and a-f their
// value; any other character leaves the pixel as it was. Throws RunTimeError 5 at the
// first pixel when the display is in a mode without pixels.
void draw_shape(Display& display, const RowTable& rows, int width, int height);

// Captures the rectangle from (0, 0) to (width, height) into `buffer` as an image block
// of the display's mode, from the buffer's first byte. Throws RunTimeError 5, before
// anything is written, in a text mode or when the block does not fit the buffer.
void capture_cell(const Display& display, int width, int height, ImageBlockBuffer& buffer);

}  // namespace qv

#endif  // QV_DEFINER_SHAPE_RASTERISER_H_
