#include "definer/shape_rasteriser.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace qv {
namespace {

// The colour number each character of a row string draws, or Display::kKeepPixel.
constexpr std::array<std::uint8_t, 256> kColourOf = [] {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    std::uint8_t colour = Display::kKeepPixel;
    const int upper = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
    if (c <= 32) {
      colour = 0;
    } else if (c >= '0' && c <= '9') {
      colour = static_cast<std::uint8_t>(c - '0');
    } else if (upper >= 'A' && upper <= 'F') {
      colour = static_cast<std::uint8_t>(upper - 'A' + 10);
    }
    table[static_cast<std::size_t>(c)] = colour;
  }
  return table;
}();

// The pixels drawn at once: the widest cell.
constexpr std::size_t kChunk = 32;

}  // namespace

void draw_shape(Display& display, const RowTable& rows, int width, int height) {
  std::array<std::uint8_t, kChunk> colours;
  for (int y = 1; y <= height; ++y) {
    const std::string& row = rows[static_cast<std::size_t>(y)];
    // A cell is one chunk wide; a wider one would be drawn a chunk at a time.
    for (std::size_t from = 0; from < static_cast<std::size_t>(width); from += kChunk) {
      const std::size_t n = std::min(kChunk, static_cast<std::size_t>(width) - from);
      for (std::size_t i = 0; i < n; ++i) {
        // A missing character draws colour number 0.
        colours[i] =
            from + i < row.size() ? kColourOf[static_cast<unsigned char>(row[from + i])] : 0;
      }
      display.SetPixelRow(static_cast<int>(from) + 1, y,
                          std::span<const std::uint8_t>(colours.data(), n));
    }
  }
}

void capture_cell(const Display& display, int width, int height, ImageBlockBuffer& buffer) {
  display.Capture(0, 0, width, height, buffer);
}

}  // namespace qv
