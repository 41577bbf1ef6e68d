/*
 * Tests drawing a record's row strings on a display and capturing the cell as an image block. The
 * early tests read single pixels back, the middle ones compare captured bytes with the layout of
 * each mode, and one covers the failures with error 5. The last draws the same shapes with the
 * program's procedure and with a reference one and compares the pixels. Drawing leaves unknown
 * characters' pixels alone, so what a display held before matters throughout.
 */
#include "definer/shape_rasteriser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/runtime/run_time_error.h"
#include "tests/reference/reference_record_stages.h"

namespace qv {
namespace {

// Row 0 and the rows above `height` stay empty strings. An empty row inside the drawn cell would
// count as blanks and clear its pixels, so `height` should match the cell drawn.
RowTable Filled(const std::string& row, int height = 12) {
  RowTable rows;
  for (int y = 1; y <= height; ++y) rows[static_cast<std::size_t>(y)] = row;
  return rows;
}

TEST(ShapeRasteriserTest, CharactersGiveTheirColourNumbers) {
  struct Case {
    char c;
    int colour;  // -1: the pixel keeps what it had
  };
  for (const Case& c :
       {Case{'0', 0}, Case{'7', 7}, Case{'9', 9}, Case{'A', 10}, Case{'a', 10}, Case{'f', 15},
        Case{'F', 15}, Case{' ', 0}, Case{'\t', 0}, Case{'\x01', 0}, Case{'G', -1}, Case{'g', -1},
        Case{'.', -1}, Case{'-', -1}, Case{'\xE9', -1}}) {
    // Goes through unsigned char so that '\xE9' is traced as 233, not as a negative number where
    // char is signed.
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.c)));
    Display display(ScreenMode::kSixteenColour);
    // No case expects colour 3, so finding it afterwards can only mean that the pixel was kept.
    display.SetPixel(1, 1, 3);
    RowTable rows;
    rows[1] = std::string(1, c.c);
    draw_shape(display, rows, 16, 12);
    EXPECT_EQ(display.Pixel(1, 1), c.colour < 0 ? 3 : c.colour);
  }
}

TEST(ShapeRasteriserTest, ShortRowsClearAndLongRowsAreCut) {
  Display display(ScreenMode::kSixteenColour);
  for (int x = 0; x < 40; ++x) display.SetPixel(x, 2, 9);
  RowTable rows;
  rows[1] = "FFFFFFFFFFFFFFFFFFFF";  // 20 characters in a 16-wide cell
  rows[2] = "1";
  draw_shape(display, rows, 16, 12);
  EXPECT_EQ(display.Pixel(16, 1), 15);
  EXPECT_EQ(display.Pixel(17, 1), 0);
  EXPECT_EQ(display.Pixel(1, 2), 1);
  EXPECT_EQ(display.Pixel(2, 2), 0);   // missing characters give colour 0
  EXPECT_EQ(display.Pixel(0, 2), 9);   // column 0 is never drawn
  EXPECT_EQ(display.Pixel(17, 2), 9);  // nor anything right of the cell
}

TEST(ShapeRasteriserTest, EarlierShapeShowsThroughUnchangedCharacters) {
  Display display(ScreenMode::kSixteenColour);
  RowTable first, second;
  first[4] = "  C";
  // G is not a hexadecimal digit, so position 3 keeps the 12 that C drew there; the two blanks
  // before it draw colour 0 again.
  second[4] = "  G";
  draw_shape(display, first, 16, 12);
  draw_shape(display, second, 16, 12);
  ImageBlockBuffer buffer{};
  capture_cell(display, 16, 12, buffer);
  // Pixel (3, 4): row 4, plane row of 3 bytes per plane; colour 12 sets planes 2 and 3.
  const std::size_t row = 4 + 4 * 12;
  // Offsets 0, 3, 6 and 9 are the first bytes of planes 0 to 3 in this row. The leftmost pixel is
  // the top bit, so x = 3 is 0x80 >> 3 = 0x10, and 12 is binary 1100.
  EXPECT_EQ(buffer[row + 0] & 0x10, 0);
  EXPECT_EQ(buffer[row + 3] & 0x10, 0);
  EXPECT_EQ(buffer[row + 6] & 0x10, 0x10);
  EXPECT_EQ(buffer[row + 9] & 0x10, 0x10);
}

TEST(ShapeRasteriserTest, SixteenFsInTheSixteenColourMode) {
  Display display(ScreenMode::kSixteenColour);
  draw_shape(display, Filled(std::string(16, 'F')), 16, 12);
  ImageBlockBuffer buffer{};
  capture_cell(display, 16, 12, buffer);
  // The capture includes both corners, so a 16 by 12 cell gives 17 columns and 13 rows, each
  // stored as two bytes, low byte first.
  std::vector<std::uint8_t> expected{17, 0, 13, 0};
  // Row 0 is never drawn: its 4 planes of 3 bytes are zero, which takes the block from 4 to 16
  // bytes. In the rows below, column 0 is clear and columns 1 to 16 are set, giving 7F FF 80 in
  // each plane.
  expected.resize(16, 0);
  for (int row = 1; row <= 12; ++row)
    for (int plane = 0; plane < 4; ++plane) expected.insert(expected.end(), {0x7F, 0xFF, 0x80});
  expected.resize(676, 0);
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.end()), expected);
}

TEST(ShapeRasteriserTest, BlankRowsGiveAnAllZeroBlockInEveryMode) {
  struct Case {
    ScreenMode mode;
    int width, height;
    std::uint8_t width_field, height_field;
  };
  // The width field counts bits per plane, so the 256-colour mode, with 8 bits to a pixel, stores
  // 17 * 8 = 136. The small cell is used there because the large one's block exceeds the buffer.
  for (const Case& c : {Case{ScreenMode::kSixteenColour, 32, 30, 33, 31},
                        Case{ScreenMode::kTwoFiftySix, 16, 12, 136, 13},
                        Case{ScreenMode::kTwoColour, 32, 30, 33, 31}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    Display display(c.mode);
    // Puts a 7 at x = 1 of each row first, so the all-zero block proves that blanks clear pixels
    // and do not merely skip them.
    draw_shape(display, Filled("7", c.height), c.width, c.height);
    draw_shape(display, Filled(std::string(32, ' '), c.height), c.width, c.height);
    ImageBlockBuffer buffer{};
    capture_cell(display, c.width, c.height, buffer);
    EXPECT_EQ(buffer[0], c.width_field);
    EXPECT_EQ(buffer[2], c.height_field);
    EXPECT_TRUE(std::all_of(buffer.begin() + 4, buffer.end(), [](auto b) { return b == 0; }));
  }
}

TEST(ShapeRasteriserTest, FailuresOfTheTextModeAndTheLargeCellIn256Colours) {
  {
    Display display(ScreenMode::kText);
    try {
      draw_shape(display, Filled("1"), 16, 12);
      ADD_FAILURE() << "drew in a text mode";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number(), 5);
    }
  }
  {
    Display display(ScreenMode::kTwoFiftySix);
    // The large cell fits the display, so drawing succeeds; only the capture fails, as its block
    // takes 4 + 33 * 31 = 1027 bytes against the buffer's 676.
    draw_shape(display, Filled(std::string(32, '5'), 30), 32, 30);
    EXPECT_EQ(display.Pixel(32, 30), 5);  // the shape stays drawn
    ImageBlockBuffer buffer{};
    try {
      capture_cell(display, 32, 30, buffer);
      ADD_FAILURE() << "a 1027-byte block fitted";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number(), 5);
    }
    // The size is checked before anything is stored, so the buffer keeps the zeros it began with.
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](auto b) { return b == 0; }));
  }
}

// Every byte value in both cells, in each graphics mode, drawn over earlier shapes: the
// program's drawing (sixteen codes at a time where it can) leaves the same pixels as the
// reference's pixel by pixel, kept ones included, and short rows go on with blanks.
TEST(ShapeRasteriserTest, EveryByteDrawsAsTheReferenceDoes) {
  for (ScreenMode mode :
       {ScreenMode::kTwoColour, ScreenMode::kSixteenColour, ScreenMode::kTwoFiftySix}) {
    for (const auto& [width, height] : {std::pair{16, 12}, std::pair{32, 30}}) {
      SCOPED_TRACE(static_cast<int>(mode) * 100 + width);
      Display program(mode), reference(mode);
      RowTable earlier;
      for (int y = 1; y <= height; ++y) {
        for (int x = 0; x < width; ++x) {
          // Shifts the digits by three places per row, so neighbouring pixels differ and a kept
          // pixel taken from the wrong place shows up.
          earlier[static_cast<std::size_t>(y)] += "0123456789ABCDEF"[(x + 3 * y) % 16];
        }
      }
      // Both displays get their background from the reference procedure, so a later difference
      // comes from the shapes under test.
      for (Display* d : {&program, &reference}) reference::draw_shape(*d, earlier, width, height);
      // The small cell has 192 places: two shapes, the second over the first, hold all 256.
      for (int offset : {0, 128}) {
        RowTable rows;
        for (int y = 1; y <= height; ++y) {
          std::string& row = rows[static_cast<std::size_t>(y)];
          // The cast wraps modulo 256: with offset 128 the small cell's last place is 128 + 191 =
          // 319, which becomes 63.
          for (int x = 0; x < width; ++x) row += static_cast<char>(offset + (y - 1) * width + x);
          // Every fifth row is cut to between 1 and 6 characters, for example 5 in row 5 and 3 in
          // row 10, so the rest must be drawn as blanks.
          if (y % 5 == 0) row.resize(static_cast<std::size_t>(y % 7));
        }
        draw_shape(program, rows, width, height);
        reference::draw_shape(reference, rows, width, height);
        // Starts at row and column 0, which lie outside the shape and must stay untouched.
        for (int y = 0; y <= height; ++y) {
          for (int x = 0; x <= width; ++x) {
            ASSERT_EQ(program.Pixel(x, y), reference.Pixel(x, y)) << x << "," << y;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace qv
