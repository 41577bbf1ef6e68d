/*
 * Turns a record's row strings into pixels and copies the finished cell out as an image block. A
 * table built at compile time maps a character to its colour or to the mark that leaves a pixel
 * alone. draw_shape hands that table to the display for present and missing characters alike, and
 * capture_cell then reads the same display.
 */
#include "definer/shape_rasteriser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace qv {
namespace {

// The colour number each character of a row string draws, or Display::kKeepPixel.
constexpr Display::ColourTable kColourOf = [] {
  Display::ColourTable table{};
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

// Blanks, which draw colour number 0, for the positions a short row string lacks.
constexpr std::string_view kBlanks = "                                ";

}  // namespace

void draw_shape(Display& display, const RowTable& rows, int width, int height) {
  const auto w = static_cast<std::size_t>(width);
  for (int y = 1; y <= height; ++y) {
    const std::string& row = rows[static_cast<std::size_t>(y)];
    const std::size_t present = std::min(row.size(), w);
    display.SetPixelRow(1, y, std::span<const char>(row.data(), present), kColourOf);
    // A one-character row in a 16-wide cell gives x = 1 and n = 15, so one call clears pixels 2 to
    // 16.
    for (std::size_t x = present; x < w; x += kBlanks.size()) {
      const std::size_t n = std::min(kBlanks.size(), w - x);
      display.SetPixelRow(static_cast<int>(x) + 1, y, std::span<const char>(kBlanks.data(), n),
                          kColourOf);
    }
  }
}

void capture_cell(const Display& display, int width, int height, ImageBlockBuffer& buffer) {
  // Both corners are included: a 16 by 12 cell gives 17 by 13 pixels, with column 0 and row 0,
  // which draw_shape leaves alone.
  display.Capture(0, 0, width, height, buffer);
}

}  // namespace qv
