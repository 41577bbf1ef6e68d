/*
 * Works out the colours shapes are drawn in, and leads 8-bit values back to 6-bit intensities.
 * ShapePalette is ShapeIntensities widened by ToRgb8, so both refuse the same backgrounds.
 */
#include "sprites/shape_palette.h"

#include <algorithm>

namespace qv::sprites {

std::optional<std::vector<Rgb>> ShapeIntensities(ScreenMode mode, std::int64_t background) {
  std::vector<Rgb> palette = DefaultPalette(mode);
  if (background >= 0) {
    const std::uint8_t red = background & 0xFF, green = background >> 8 & 0xFF,
                       blue = background >> 16 & 0xFF;
    // The masks drop bits above the third byte, so 0x1000000 would pass as black without the first
    // test.
    if (background > 0x3F3F3F || red > 63 || green > 63 || blue > 63) return std::nullopt;
    palette.at(0) = {red, green, blue};
  }
  return palette;
}

std::optional<std::vector<Rgb8>> ShapePalette(ScreenMode mode, std::int64_t background) {
  const std::optional<std::vector<Rgb>> palette = ShapeIntensities(mode, background);
  if (!palette) return std::nullopt;
  return ToRgb8(*palette);
}

std::optional<std::uint8_t> IntensityOf(std::uint8_t value) {
  // Dropping two bits gives the one candidate, which is then widened each way to compare: 130
  // gives 32 and matches 32 << 2 | 32 >> 4, while 131 matches nothing.
  const auto v = static_cast<std::uint8_t>(value >> 2);
  if (value == ToRgb8(Rgb{v, 0, 0}).red || value == v * 4 || value == (v << 2 | v >> 4)) {
    return v;
  }
  return std::nullopt;
}

std::string BackgroundRefusal(std::int64_t background) {
  return "--background: " + std::to_string(background) +
         " is not a colour value (red + 256 * green + 65536 * blue, each 0 to 63)";
}

int ShapeColours(ScreenMode mode) { return std::min(GeometryOf(mode).colours, 16); }

std::string PaletteFileName(ScreenMode mode) {
  return "quorva-" + std::to_string(ShapeColours(mode));
}

}  // namespace qv::sprites
