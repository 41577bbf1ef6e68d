#ifndef QV_SPRITES_SHAPE_PALETTE_H_
#define QV_SPRITES_SHAPE_PALETTE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/screen/display.h"
#include "common/screen/rgb.h"

namespace qv::sprites {

// The colours the shapes are drawn in, by colour number, each intensity 0 to 63: the
// mode's palette as it starts, colour 0 given `background` when that is 0 or more. Nullopt
// when `background` is not a colour value (red + 256 * green + 65536 * blue, each 0 to 63).
std::optional<std::vector<Rgb>> ShapeIntensities(ScreenMode mode, std::int64_t background);
// The same on the 0 to 255 scale (ToRgb8), as the contact sheet and --grid draw them.
std::optional<std::vector<Rgb8>> ShapePalette(ScreenMode mode, std::int64_t background);

// The intensity (0 to 63) whose 8-bit rendering `value` is, in any of the common ways of
// widening 6 bits to 8: v * 255 / 63 rounded (ToRgb8's, the published one), v * 4, and
// (v << 2) | (v >> 4). Each of them puts v in 4v to 4v + 3, so a value leads back to one
// intensity at most; nullopt for a value that none of them gives.
std::optional<std::uint8_t> IntensityOf(std::uint8_t value);

// The name, without its suffix, of the palette files in the tools archive that hold the
// colours a shape of `mode` may take: "quorva-2" in mode 11, else "quorva-16".
std::string PaletteFileName(ScreenMode mode);

// The message for a --background value that ShapePalette refuses.
std::string BackgroundRefusal(std::int64_t background);

// The colour numbers a shape may hold in `mode`: 2 in mode 11, else 16 (qvdefine draws
// colours 0 to 15 only).
int ShapeColours(ScreenMode mode);

}  // namespace qv::sprites

#endif  // QV_SPRITES_SHAPE_PALETTE_H_
