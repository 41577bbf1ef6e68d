#ifndef QV_COMMON_SCREEN_RGB_H_
#define QV_COMMON_SCREEN_RGB_H_

#include <cstdint>
#include <span>
#include <vector>

namespace qv {

// One palette entry of the emulated display; each intensity is 0 to 63, as the PC's colour
// values give it.
struct Rgb {
  std::uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Rgb&) const = default;
};

// A colour on the 0 to 255 scale of image files and terminals.
struct Rgb8 {
  std::uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Rgb8&) const = default;
};

// A palette entry on the 0 to 255 scale: each intensity times 255 / 63, rounded, so that 63
// becomes 255 and 42 becomes 170.
constexpr Rgb8 ToRgb8(Rgb colour) {
  const auto scale = [](std::uint8_t value) {
    return static_cast<std::uint8_t>((value * 255 + 31) / 63);
  };
  return {scale(colour.red), scale(colour.green), scale(colour.blue)};
}

// A palette on the 0 to 255 scale, entry by entry.
inline std::vector<Rgb8> ToRgb8(std::span<const Rgb> palette) {
  std::vector<Rgb8> colours;
  colours.reserve(palette.size());
  for (const Rgb& colour : palette) colours.push_back(ToRgb8(colour));
  return colours;
}

}  // namespace qv

#endif  // QV_COMMON_SCREEN_RGB_H_
