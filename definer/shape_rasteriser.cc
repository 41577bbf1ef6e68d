#include "definer/shape_rasteriser.h"

namespace qv {
namespace {

constexpr int kLeaveUnchanged = -1;

// The colour number a row string's character draws, or kLeaveUnchanged.
constexpr int ColourOf(unsigned char c) {
  if (c <= 32) return 0;
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return kLeaveUnchanged;
}

}  // namespace

void draw_shape(Display& display, const RowTable& rows, int width, int height) {
  for (int y = 1; y <= height; ++y) {
    const std::string& row = rows[static_cast<std::size_t>(y)];
    for (int x = 1; x <= width; ++x) {
      const auto at = static_cast<std::size_t>(x - 1);
      const int colour = at < row.size() ? ColourOf(static_cast<unsigned char>(row[at])) : 0;
      if (colour != kLeaveUnchanged) display.SetPixel(x, y, colour);
    }
  }
}

void capture_cell(const Display& display, int width, int height, ImageBlockBuffer& buffer) {
  display.Capture(0, 0, width, height, buffer);
}

}  // namespace qv
