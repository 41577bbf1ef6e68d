#ifndef QV_TOOLS_QVSPRITES_SHAPE_PALETTE_H_
#define QV_TOOLS_QVSPRITES_SHAPE_PALETTE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/screen/display.h"
#include "common/screen/rgb.h"

namespace qv::sprites {

// The colours the shapes are drawn in, by colour number, on the 0 to 255 scale: the
// mode's palette as it starts, colour 0 given `background` when that is 0 or more. Nullopt
// when `background` is not a colour value (red + 256 * green + 65536 * blue, each 0 to 63).
std::optional<std::vector<Rgb8>> ShapePalette(ScreenMode mode, std::int64_t background);

// The message for a --background value that ShapePalette refuses.
std::string BackgroundRefusal(std::int64_t background);

// The colour numbers a shape may hold in `mode`: 2 in mode 11, else 16 (qvdefine draws
// colours 0 to 15 only).
int ShapeColours(ScreenMode mode);

}  // namespace qv::sprites

#endif  // QV_TOOLS_QVSPRITES_SHAPE_PALETTE_H_
