#include "common/screen/bitmap_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace qv {
namespace {

bool Blank(const std::uint8_t* rows, int count) {
  return std::all_of(rows, rows + count, [](std::uint8_t row) { return row == 0; });
}

// Guards the build's font pipeline: glyphs looked up through the font's Unicode table
// (a font in another order would put another glyph at 0xC4), the 8 x 8 fold, and the
// blank tables when no font was found.
TEST(BitmapFontTest, GlyphsFollowCodePage437) {
  if (!kFontFound) {
    for (int c = 0; c < 256; ++c) {
      EXPECT_TRUE(Blank(kFont8x16[c], 16)) << c;
      EXPECT_TRUE(Blank(kFont8x8[c], 8)) << c;
    }
    return;
  }
  EXPECT_TRUE(Blank(kFont8x16[static_cast<unsigned char>(' ')], 16));
  EXPECT_FALSE(Blank(kFont8x16[static_cast<unsigned char>('A')], 16));
  EXPECT_FALSE(std::equal(std::begin(kFont8x16[static_cast<unsigned char>('A')]),
                          std::end(kFont8x16[static_cast<unsigned char>('A')]),
                          std::begin(kFont8x16[static_cast<unsigned char>('B')])));
  // 0xC4 is the horizontal box line, U+2500: one row lit across the whole cell.
  EXPECT_NE(std::find(std::begin(kFont8x16[0xC4]), std::end(kFont8x16[0xC4]), 0xFF),
            std::end(kFont8x16[0xC4]));
  for (int c = 0; c < 256; ++c) {
    for (int row = 0; row < 8; ++row) {
      EXPECT_EQ(kFont8x8[c][row], kFont8x16[c][2 * row] | kFont8x16[c][2 * row + 1]) << c;
    }
  }
}

}  // namespace
}  // namespace qv
