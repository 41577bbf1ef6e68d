/*
 * Checks both sheets with small shapes of 3 x 2 pixels. The painter's rows are gathered and looked
 * up at the positions SheetLayout gives, so that painter and layout must agree; the terminal
 * sheet's text is compared whole. Each test calls Finish before it looks, because its last band is
 * not full and is written only then.
 */
#include "sprites/contact_sheet.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace qv::sprites {
namespace {

// Pixel (0, 0) is colour 0 and the other five are `colour`, so a shape painted shifted or mirrored
// shows.
SpriteShape Solid(const std::string& label, int colour) {
  SpriteShape shape;
  shape.label = label;
  shape.width = 3, shape.height = 2;
  shape.pixels.assign(6, static_cast<std::uint8_t>(colour));
  shape.pixels[0] = 0;
  return shape;
}

// Five shapes in rows of two: three bands, each handed out whole and in order.
TEST(SheetPainterTest, HandsOutEveryRowOfEveryBandInOrder) {
  // The caption's 10 characters are wider than the grid: 16 + max(2 * 16 + 8, 80) = 96 pixels.
  const SheetLayout layout(3, 2, 4, 2, 5, 2, 10);
  const std::vector<Rgb8> palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}};
  std::vector<std::vector<std::uint8_t>> rows;
  SheetPainter painter(layout, palette, "caption", [&](std::span<const std::uint8_t> row) {
    // Copied, because the painter reuses its row for the next one.
    rows.emplace_back(row.begin(), row.end());
  });
  for (int i = 0; i < 5; ++i) painter.Add(Solid(std::to_string(i), 1 + i % 2));
  painter.Finish();
  ASSERT_EQ(static_cast<int>(rows.size()), layout.height);
  const auto at = [&](int x, int y) {
    const auto& row = rows[static_cast<std::size_t>(y)];
    EXPECT_EQ(static_cast<int>(row.size()), layout.width * 3);
    return Rgb8{row[x * 3], row[x * 3 + 1], row[x * 3 + 2]};
  };
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(at(layout.ShapeX(i), layout.ShapeY(i)), palette[0]);  // pixel (0, 0)
    // The bottom right corner of the last enlarged pixel, (2, 1) of the shape.
    EXPECT_EQ(at(layout.ShapeX(i) + 4 * 3 - 1, layout.ShapeY(i) + 4 * 2 - 1), palette[1 + i % 2]);
    EXPECT_EQ(at(layout.ShapeX(i) - 1, layout.ShapeY(i)), kFrameColour);
    EXPECT_EQ(at(layout.ShapeX(i) + 4 * 3, layout.ShapeY(i)), kFrameColour);
  }
  EXPECT_EQ(layout.ShapeX(4), layout.ShapeX(0));
  // Where a sixth shape would stand.
  EXPECT_EQ(at(layout.ShapeX(1), layout.ShapeY(4)), kSheetColour);  // the last band is short
  EXPECT_EQ(at(0, layout.height - 1), kSheetColour);
}

TEST(TerminalSheetTest, PutsAsManyShapesOnALineAsTheTerminalHolds) {
  std::string out;
  // 3 pixels and one column between shapes: 7 columns hold two shapes, not three. Pixel
  // (0, 0) is colour 0 and shows as a blank above the lower half block.
  TerminalSheet sheet(7, {{0, 0, 0}, {255, 0, 0}}, ColourDepth::kNone, "cap",
                      [&](std::string_view text) { out += text; });
  // "12.5" is longer than its shape is wide and is cut to "12.".
  for (int i = 0; i < 3; ++i) sheet.Add(Solid(i == 0 ? "12.5" : std::to_string(i), 1));
  sheet.Finish();
  EXPECT_EQ(out,
            "cap\n"
            "\n12. 1\n\u2584\u2588\u2588 \u2584\u2588\u2588\n"
            "\n2\n\u2584\u2588\u2588\n");
}

TEST(TerminalSheetTest, TheWidestTerminalAnIntCanNameHoldsEveryShapeOnOneLine) {
  std::string out;
  // One more than this width does not fit an int, so the count of shapes per line must be worked
  // out in 64 bits.
  TerminalSheet sheet(std::numeric_limits<int>::max(), {{0, 0, 0}, {255, 0, 0}}, ColourDepth::kNone,
                      "cap", [&](std::string_view text) { out += text; });
  for (int i = 0; i < 3; ++i) sheet.Add(Solid(std::to_string(i), 1));
  sheet.Finish();
  EXPECT_EQ(out,
            "cap\n"
            "\n0   1   2\n\u2584\u2588\u2588 \u2584\u2588\u2588 \u2584\u2588\u2588\n");
}

}  // namespace
}  // namespace qv::sprites
