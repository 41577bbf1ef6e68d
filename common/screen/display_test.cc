/*
 * Tests the emulated display through its public interface: text and scrolling, palette checks,
 * pixel drawing and the byte layout of captured image blocks. Layouts are first checked against
 * worked-out bytes for a few sizes, then against a slow reference that builds the block from
 * single Pixel reads. Drawing a row is likewise held against drawing its pixels one by one. Most
 * tests repeat over several modes, with a trace that names the failing case.
 */
#include "common/screen/display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "common/runtime/run_time_error.h"

namespace qv {
namespace {

// The text of a row without its trailing blanks. For a blank row find_last_not_of gives npos, and
// adding 1 wraps it to 0, so the result is empty.
std::string Row(const Display& d, int row) {
  std::string s;
  for (int c = 1; c <= d.geometry().columns; ++c) s += d.Cell(row, c);
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

// Passes only when `f` throws a RunTimeError numbered 5. ADD_FAILURE does not throw, so a missing
// error is recorded and the test goes on.
void ExpectIllegal(const std::function<void()>& f) {
  try {
    f();
    ADD_FAILURE() << "no error";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number(), 5);
  }
}

TEST(DisplayTest, GridSizesAndScrollingAreaPerMode) {
  struct Case {
    ScreenMode mode;
    int columns, rows, scroll_bottom;
  };
  for (const Case& c :
       {Case{ScreenMode::kText, 80, 25, 24}, Case{ScreenMode::kTwoColour, 80, 30, 29},
        Case{ScreenMode::kSixteenColour, 80, 30, 29}, Case{ScreenMode::kTwoFiftySix, 40, 25, 24}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    Display d(c.mode);
    EXPECT_EQ(d.geometry().columns, c.columns);
    EXPECT_EQ(d.geometry().rows, c.rows);
    // A line end on the scrolling area's last row scrolls it; the row below stays put.
    d.Locate(c.rows, 1);
    // This row lies below the scrolling area, so its line end must not scroll and the text must
    // still be there at the end.
    d.Print("bottom");
    d.Locate(1, 1);
    d.Print("first");
    d.Print("second");
    d.Locate(c.scroll_bottom, 3);
    d.Print("last");
    // One scroll has taken place: "first" has left the top, "second" has moved from row 2 to row
    // 1, and "last" is one row higher with its two leading blanks.
    EXPECT_EQ(Row(d, 1), "second");
    EXPECT_EQ(Row(d, c.scroll_bottom - 1), "  last");
    EXPECT_EQ(Row(d, c.scroll_bottom), "");
    EXPECT_EQ(Row(d, c.rows), "bottom");
    EXPECT_EQ(d.cursor_row(), c.scroll_bottom);
    EXPECT_EQ(d.cursor_column(), 1);
  }
}

TEST(DisplayTest, PrintPlacesTextAndEndsTheLine) {
  Display d(ScreenMode::kSixteenColour);
  d.Locate(2, 26);
  d.Print("Quorva");
  EXPECT_EQ(Row(d, 2), std::string(25, ' ') + "Quorva");
  EXPECT_TRUE(d.CellPrinted(2, 26));
  EXPECT_FALSE(d.CellPrinted(2, 25));
  EXPECT_EQ(d.cursor_row(), 3);
  EXPECT_EQ(d.cursor_column(), 1);
  // Exactly a full row takes one line end, not two.
  d.Print(std::string(80, 'x'));
  EXPECT_EQ(d.cursor_row(), 4);
  // A longer text goes on at the next row.
  d.Print(std::string(81, 'y'));
  // The 80 columns of row 4 take the first 80 letters and row 5 the last one; the line end then
  // leads to row 6.
  EXPECT_EQ(Row(d, 5), "y");
  EXPECT_EQ(d.cursor_row(), 6);
  ExpectIllegal([&] { d.Locate(31, 1); });
  ExpectIllegal([&] { d.Locate(1, 0); });
}

TEST(DisplayTest, PaletteAcceptsOnlyColourValuesOfTheDisplay) {
  Display d(ScreenMode::kSixteenColour);
  // 1318430 is 20 * 65536 + 30 * 256 + 30, so blue is 20 and green and red are 30.
  d.SetPaletteColour(0, 1318430);
  EXPECT_EQ(d.palette(0), (Rgb{30, 30, 20}));
  // The first three put 64, one too many, into red, green and blue in turn. 0x3F3F40 is just above
  // the largest value, and 1 << 32 would pass as 0 if it were narrowed to 32 bits before the
  // check.
  for (std::int64_t bad : {std::int64_t{64}, std::int64_t{64} << 8, std::int64_t{64} << 16,
                           std::int64_t{0x3F3F40}, std::int64_t{-1}, std::int64_t{1} << 32}) {
    SCOPED_TRACE(bad);
    ExpectIllegal([&] { d.SetPaletteColour(0, bad); });
  }
  // A refused value leaves the entry as it was.
  EXPECT_EQ(d.palette(0), (Rgb{30, 30, 20}));
  // Switching to the mode already in effect must still reset the palette.
  d.SetMode(ScreenMode::kSixteenColour);
  EXPECT_EQ(d.palette(0), (Rgb{0, 0, 0}));
}

TEST(DisplayTest, TextModeRefusesPixelsAndCapture) {
  Display d(ScreenMode::kText);
  ExpectIllegal([&] { d.SetPixel(1, 1, 3); });
  std::array<std::uint8_t, 676> buffer{};
  ExpectIllegal([&] { d.Capture(0, 0, 16, 12, buffer); });
}

// A 17 x 13 capture with every pixel of x, y in 1..16, 1..12 set to `colour`.
std::vector<std::uint8_t> CaptureFilled(ScreenMode mode, int colour) {
  Display d(mode);
  for (int y = 1; y <= 12; ++y)
    for (int x = 1; x <= 16; ++x) d.SetPixel(x, y, colour);
  std::array<std::uint8_t, 676> buffer{};
  // Both corners count, so this is 17 x 13 pixels, with row 0 and column 0 left at colour 0.
  const std::size_t n = d.Capture(0, 0, 16, 12, buffer);
  // The bytes after the returned size must still be 0: a capture writes nothing past its block.
  EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(n), buffer.end(),
                          [](std::uint8_t b) { return b == 0; }));
  return {buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n)};
}

TEST(DisplayTest, ImageBlockLayoutPerMode) {
  {
    SCOPED_TRACE("16 colours, colour 15");
    auto b = CaptureFilled(ScreenMode::kSixteenColour, 15);
    // 17 pixels at one bit each need 3 bytes per plane, so a row of 4 planes takes 12 bytes and
    // the block 4 + 13 * 12 = 160.
    ASSERT_EQ(b.size(), 160u);
    EXPECT_EQ((std::vector<std::uint8_t>(b.begin(), b.begin() + 4)),
              (std::vector<std::uint8_t>{17, 0, 13, 0}));
    EXPECT_TRUE(std::all_of(b.begin() + 4, b.begin() + 16, [](auto v) { return v == 0; }));
    for (int row = 1; row <= 12; ++row)
      for (int plane = 0; plane < 4; ++plane) {
        // Row 1, plane 0 starts at 4 + 12 = 16. Its first byte is 0x7F because column 0 is clear
        // and columns 1 to 7 are set; column 16 is the top bit of the third byte.
        const auto at = static_cast<std::size_t>(4 + row * 12 + plane * 3);
        EXPECT_EQ(b[at], 0x7F);
        EXPECT_EQ(b[at + 1], 0xFF);
        EXPECT_EQ(b[at + 2], 0x80);
      }
  }
  {
    SCOPED_TRACE("16 colours, colour 5 sets planes 0 and 2 only");
    auto b = CaptureFilled(ScreenMode::kSixteenColour, 5);
    // 5 is binary 0101, and the planes of a row follow each other in steps of 3 bytes, lowest bit
    // first.
    EXPECT_EQ(b[4 + 12 + 0], 0x7F);
    EXPECT_EQ(b[4 + 12 + 3], 0x00);
    EXPECT_EQ(b[4 + 12 + 6], 0x7F);
    EXPECT_EQ(b[4 + 12 + 9], 0x00);
  }
  {
    SCOPED_TRACE("256 colours");
    auto b = CaptureFilled(ScreenMode::kTwoFiftySix, 9);
    ASSERT_EQ(b.size(), 225u);
    // The header gives the width in bits: 17 * 8 = 136.
    EXPECT_EQ(b[0], 136);
    EXPECT_EQ(b[2], 13);
    EXPECT_EQ(b[4 + 17], 0);      // pixel column 0 of row 1
    EXPECT_EQ(b[4 + 17 + 1], 9);  // pixel (1, 1)
    EXPECT_EQ(b[224], 9);         // pixel (16, 12)
  }
  {
    SCOPED_TRACE("2 colours: any colour but 0 is a set bit");
    // 6 has a clear lowest bit, so the expected set bits show that the colour is not simply cut
    // down to that bit.
    auto b = CaptureFilled(ScreenMode::kTwoColour, 6);
    // One plane of 3 bytes per row gives 4 + 13 * 3 = 43, and row 1 starts at byte 7.
    ASSERT_EQ(b.size(), 43u);
    EXPECT_EQ(b[0], 17);
    EXPECT_EQ((std::vector<std::uint8_t>(b.begin() + 7, b.begin() + 10)),
              (std::vector<std::uint8_t>{0x7F, 0xFF, 0x80}));
  }
}

TEST(DisplayTest, BlockSizesOfBothCellsAndTheBufferLimit) {
  struct Case {
    ScreenMode mode;
    int w, h;
    std::size_t bytes;
  };
  // For 33 x 31 a plane row rounds up to 5 bytes: 4 + 31 * 5 * 4 = 624 with 4 planes and 4 + 31 *
  // 5 = 159 with one. At a byte per pixel it is 4 + 31 * 33 = 1027.
  for (const Case& c :
       {Case{ScreenMode::kSixteenColour, 17, 13, 160},
        Case{ScreenMode::kSixteenColour, 33, 31, 624}, Case{ScreenMode::kTwoFiftySix, 17, 13, 225},
        Case{ScreenMode::kTwoFiftySix, 33, 31, 1027}, Case{ScreenMode::kTwoColour, 17, 13, 43},
        Case{ScreenMode::kTwoColour, 33, 31, 159}}) {
    SCOPED_TRACE(c.bytes);
    Display d(c.mode);
    EXPECT_EQ(d.BlockSize(c.w, c.h), c.bytes);
  }
  Display d(ScreenMode::kTwoFiftySix);
  std::array<std::uint8_t, 676> buffer{};
  buffer.fill(0xAA);
  // This block needs 1027 bytes and the buffer has 676.
  ExpectIllegal([&] { d.Capture(0, 0, 32, 30, buffer); });
  EXPECT_EQ(buffer[0], 0xAA);  // nothing written before the failure
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The block of a rectangle worked out a pixel at a time, to hold the capture's word-wise
// paths against.
std::vector<std::uint8_t> BlockByPixels(const Display& d, int x1, int y1, int x2, int y2) {
  const ModeGeometry& g = d.geometry();
  const int w = x2 - x1 + 1;
  // Bytes of one plane's row, rounded up: 17 pixels at 1 bit give 24 / 8 = 3, at 8 bits 143 / 8 =
  // 17.
  const auto plane_row = static_cast<std::size_t>((w * g.bits_per_pixel + 7) / 8);
  std::vector<std::uint8_t> block(d.BlockSize(w, y2 - y1 + 1), 0);
  // Width in bits, low byte first: 33 pixels at 8 bits are 264, stored as 8 and 1. Only the low
  // byte of the height is filled in, so the rectangle must have fewer than 256 rows.
  block[0] = static_cast<std::uint8_t>(w * g.bits_per_pixel);
  block[1] = static_cast<std::uint8_t>((w * g.bits_per_pixel) >> 8);
  block[2] = static_cast<std::uint8_t>(y2 - y1 + 1);
  std::size_t at = 4;
  for (int y = y1; y <= y2; ++y) {
    for (int plane = 0; plane < g.planes; ++plane, at += plane_row) {
      for (int x = x1; x <= x2; ++x) {
        const std::uint8_t pixel = d.Pixel(x, y);
        if (g.bits_per_pixel == 8) {
          block[at + static_cast<std::size_t>(x - x1)] = pixel;
        } else if ((pixel >> plane) & 1) {
          // Bits count from the rectangle's left edge, not the display's, with the leftmost pixel
          // in the highest bit.
          block[at + static_cast<std::size_t>((x - x1) / 8)] |=
              static_cast<std::uint8_t>(0x80 >> ((x - x1) % 8));
        }
      }
    }
  }
  return block;
}

TEST(DisplayTest, CaptureOfEveryWidthMatchesThePixels) {
  for (ScreenMode mode :
       {ScreenMode::kTwoColour, ScreenMode::kSixteenColour, ScreenMode::kTwoFiftySix}) {
    Display d(mode);
    // A fixed seed makes every run draw the same pixels; unsigned arithmetic wraps without
    // undefined behaviour.
    unsigned seed = 12345;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < d.geometry().width; ++x) {
        seed = seed * 1103515245u + 12345u;
        // The higher bits are used because the low bits of such a generator repeat after few
        // steps.
        d.SetPixel(x, y, static_cast<int>(seed >> 16) & 0xFF);
      }
    }
    const int right = d.geometry().width - 1;
    for (int w = 1; w <= 40; ++w) {
      // Starts on a byte boundary, off one, and where the rectangle ends at the last column, so
      // that reading beyond the row's end could show.
      for (int x1 : {0, 3, right - w + 1}) {
        SCOPED_TRACE("mode " + std::to_string(static_cast<int>(mode)) + ", width " +
                     std::to_string(w) + " from " + std::to_string(x1));
        // The filler is not 0, so a byte the capture counts but fails to write differs from an
        // expected 0.
        std::vector<std::uint8_t> block(4096, 0xAA);
        const std::size_t size = d.Capture(x1, 1, x1 + w - 1, 7, block);
        block.resize(size);
        EXPECT_EQ(block, BlockByPixels(d, x1, 1, x1 + w - 1, 7));
      }
    }
  }
}

// Guards the pixel store that is made on the first drawing: a clear, a mode switch and a
// scroll must each leave exactly the pixels they would leave in a store of the whole display.
TEST(DisplayTest, ClearModeSwitchAndScrollLeaveThePixelsTheyShould) {
  const auto blank = [](const Display& d, int x1, int y1, int x2, int y2) {
    std::vector<std::uint8_t> block(4096, 0xAA);
    // The capture gets all 4096 bytes and runs before the resize, which then cuts the block to the
    // size returned.
    block.resize(d.Capture(x1, y1, x2, y2, block));
    return block == BlockByPixels(d, x1, y1, x2, y2) &&
           std::all_of(block.begin() + 4, block.end(), [](std::uint8_t b) { return b == 0; });
  };
  for (ScreenMode mode :
       {ScreenMode::kTwoColour, ScreenMode::kSixteenColour, ScreenMode::kTwoFiftySix}) {
    SCOPED_TRACE("mode " + std::to_string(static_cast<int>(mode)));
    Display d(mode);
    const ModeGeometry& g = d.geometry();
    const int right = g.width - 1, bottom = g.height - 1;
    // Nothing has been drawn yet, so captures at both ends of the display must work without a
    // pixel store.
    EXPECT_TRUE(blank(d, 0, 0, 31, 29));
    EXPECT_TRUE(blank(d, right - 31, bottom - 29, right, bottom));
    // Text scrolled on a display never drawn on leaves it blank.
    d.Locate(g.scroll_bottom, 1);
    d.Print("scrolls");
    EXPECT_TRUE(blank(d, 0, 0, 31, 29));

    d.SetPixel(right, bottom, 1);
    // This pixel is in the second text row, two lines down, so a scroll would bring it to y = 2.
    d.SetPixel(3, g.cell_height + 2, 1);
    d.Clear();
    EXPECT_EQ(d.Pixel(right, bottom), 0);
    EXPECT_EQ(d.Pixel(3, g.cell_height + 2), 0);
    EXPECT_TRUE(blank(d, 0, 0, 31, 29));
    // Drawing after a clear starts from a blank display again.
    d.SetPixel(5, 5, 1);
    EXPECT_EQ(d.Pixel(5, 5), 1);
    EXPECT_EQ(d.Pixel(3, g.cell_height + 2), 0);
    EXPECT_EQ(d.Pixel(right, bottom), 0);

    // A scroll moves the scrolling area's pixels up one text row and blanks its last row.
    d.SetPixel(3, g.cell_height + 2, 1);
    // The top line of the scrolling area's last row. With 16-pixel cells and scroll_bottom 29 it
    // is y = 448, which the scroll moves to 432.
    d.SetPixel(4, (g.scroll_bottom - 1) * g.cell_height, 1);
    d.Locate(g.scroll_bottom, 1);
    d.Print("scrolls");
    EXPECT_EQ(d.Pixel(3, 2), 1);
    EXPECT_EQ(d.Pixel(3, g.cell_height + 2), 0);
    EXPECT_EQ(d.Pixel(5, 5), 0);  // scrolled off the top
    EXPECT_EQ(d.Pixel(4, (g.scroll_bottom - 2) * g.cell_height), 1);
    EXPECT_EQ(d.Pixel(4, (g.scroll_bottom - 1) * g.cell_height), 0);

    d.SetMode(mode);
    EXPECT_EQ(d.Pixel(3, 2), 0);
    EXPECT_TRUE(blank(d, 0, 0, 31, 29));
  }
}

TEST(DisplayTest, PixelRowDrawsAsPixelsOneByOne) {
  Display::ColourTable colour_of{};
  // The table gives numbers up to 19, more than 16 colours allow, so both ways of drawing must
  // also treat too large numbers alike.
  for (int c = 0; c < 256; ++c)
    colour_of[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c % 20);
  colour_of['k'] = Display::kKeepPixel;
  const std::string codes = "\x01\x02k\x0f\x10\x13kk\x05";
  for (ScreenMode mode :
       {ScreenMode::kTwoColour, ScreenMode::kSixteenColour, ScreenMode::kTwoFiftySix}) {
    // At -4 the first four codes fall off the left edge. At 636 only four fit in a 640-pixel row,
    // and none in a 320-pixel one.
    for (int x : {-4, 0, 5, 636}) {
      SCOPED_TRACE("mode " + std::to_string(static_cast<int>(mode)) + " at " + std::to_string(x));
      Display row(mode), pixels(mode);
      for (Display* d : {&row, &pixels}) {
        // Twelve pixels get a colour first, more than the nine codes, so a kept pixel or a write
        // past the end can be told apart.
        for (int i = 0; i < 12; ++i) d->SetPixel(x + i, 2, 7);
      }
      row.SetPixelRow(x, 2, codes, colour_of);
      for (std::size_t i = 0; i < codes.size(); ++i) {
        // Plain char may be signed; the cast keeps the index within 0 to 255.
        const std::uint8_t c = colour_of[static_cast<unsigned char>(codes[i])];
        if (c != Display::kKeepPixel) pixels.SetPixel(x + static_cast<int>(i), 2, c);
      }
      for (int i = -1; i < 13; ++i) EXPECT_EQ(row.Pixel(x + i, 2), pixels.Pixel(x + i, 2)) << i;
    }
  }
  // The text mode refuses a row only when it would set a pixel.
  Display text(ScreenMode::kText);
  EXPECT_NO_THROW(text.SetPixelRow(1, 1, std::string("kkk"), colour_of));
  // The first two codes keep their pixels, so it is the third that must cause the error.
  EXPECT_THROW(text.SetPixelRow(1, 1, std::string("kk\x01"), colour_of), RunTimeError);
}

}  // namespace
}  // namespace qv
