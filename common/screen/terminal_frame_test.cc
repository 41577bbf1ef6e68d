#include "common/screen/terminal_frame.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

TEST(ColourDepthTest, FollowsNoColorTermAndColorterm) {
  using O = std::optional<std::string_view>;
  const struct {
    const char* name;
    O no_color, term, colorterm;
    ColourDepth expected;
  } kCases[] = {
      {"NO_COLOR wins", "1", "xterm-256color", "truecolor", ColourDepth::kNone},
      {"empty NO_COLOR counts as unset", "", "xterm-256color", {}, ColourDepth::kTwoFiftySix},
      {"dumb", {}, "dumb", "truecolor", ColourDepth::kNone},
      {"truecolor", {}, "xterm", "truecolor", ColourDepth::kTrueColour},
      {"24bit", {}, "xterm-256color", "24bit", ColourDepth::kTrueColour},
      {"256color", {}, "screen-256color", "", ColourDepth::kTwoFiftySix},
      {"plain xterm", {}, "xterm", {}, ColourDepth::kSixteen},
      {"nothing set", {}, {}, {}, ColourDepth::kSixteen},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ColourDepthFrom(c.no_color, c.term, c.colorterm), c.expected);
  }
}

TEST(ColourParametersTest, ChoosesTheColourOrItsNearest) {
  const struct {
    Rgb8 colour;
    ColourDepth depth;
    bool background;
    const char* expected;
  } kCases[] = {
      {{255, 85, 85}, ColourDepth::kTrueColour, false, "38;2;255;85;85"},
      {{121, 121, 81}, ColourDepth::kTrueColour, true, "48;2;121;121;81"},
      {{255, 0, 0}, ColourDepth::kTwoFiftySix, true, "48;5;196"},
      {{0, 0, 0}, ColourDepth::kTwoFiftySix, false, "38;5;16"},
      {{128, 128, 128}, ColourDepth::kTwoFiftySix, false, "38;5;244"},  // grey ramp
      {{121, 121, 81}, ColourDepth::kTwoFiftySix, false, "38;5;101"},   // cube
      {{170, 0, 0}, ColourDepth::kSixteen, false, "31"},
      {{170, 85, 0}, ColourDepth::kSixteen, true, "43"},
      {{85, 85, 255}, ColourDepth::kSixteen, true, "104"},
      {{250, 250, 250}, ColourDepth::kSixteen, false, "97"},
      {{121, 121, 81}, ColourDepth::kSixteen, true, "100"},
      {{255, 255, 255}, ColourDepth::kNone, false, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(ColourParameters(c.colour, c.depth, c.background), c.expected);
  }
}

// Fills the rectangle of pixels from (x, y), w x h, with `colour`.
void Fill(Display& display, int x, int y, int w, int h, int colour) {
  for (int j = y; j < y + h; ++j) {
    for (int i = x; i < x + w; ++i) display.SetPixel(i, j, colour);
  }
}

class TerminalFrameTest : public ::testing::Test {
 protected:
  // Row 1: "AB" printed, then pixels in the top half of cell 3. Row 2: pixels in the
  // bottom half of cell 1, and both halves of cell 2 in different colours.
  TerminalFrameTest() {
    display_.Print("AB");
    Fill(display_, 16, 0, 8, 8, 4);
    display_.SetPixel(20, 3, 2);  // outnumbered
    Fill(display_, 0, 24, 8, 8, 9);
    Fill(display_, 8, 16, 8, 8, 4);
    Fill(display_, 8, 24, 8, 8, 9);
  }
  Display display_{ScreenMode::kSixteenColour};
};

TEST_F(TerminalFrameTest, TinyTerminalGetsExactEscapesClippedToItsSize) {
  EXPECT_EQ(ComposeFrame(display_, 3, 2, ColourDepth::kTrueColour),
            "\x1b[1;1H\x1b[38;2;255;255;255;48;2;0;0;0mAB\x1b[38;2;170;0;0m\u2580"
            "\x1b[2;1H\x1b[38;2;85;85;255m\u2584\x1b[38;2;170;0;0;48;2;85;85;255m\u2580"
            "\x1b[48;2;0;0;0m \x1b[0m");
  EXPECT_EQ(ComposeFrame(display_, 3, 2, ColourDepth::kNone),
            "\x1b[1;1HAB\u2580\x1b[2;1H\u2584\u2588 ");
  EXPECT_EQ(ComposeFrame(display_, 1, 1, ColourDepth::kNone), "\x1b[1;1HA");
}

TEST_F(TerminalFrameTest, TextWinsOverPixelsAndTiesTakeTheLowerColour) {
  Display display(ScreenMode::kSixteenColour);
  Fill(display, 0, 0, 8, 16, 12);
  display.Print("\xDB ");  // a printed blank hides the pixels too
  Fill(display, 8, 0, 8, 16, 12);
  Fill(display, 16, 0, 2, 8, 6);  // top half of cell 3: a tie of colours 6 and 5
  Fill(display, 18, 0, 2, 8, 5);
  EXPECT_EQ(ComposeFrame(display, 3, 1, ColourDepth::kSixteen),
            "\x1b[1;1H\x1b[97;40m\u2588 \x1b[35m\u2580\x1b[0m");
}

TEST_F(TerminalFrameTest, LargerTerminalIsClearedBeyondTheDisplay) {
  Display display(ScreenMode::kTwoFiftySix);  // 40 x 25 cells of 8 x 8
  display.Locate(25, 40);
  display.Print(" ");         // a printed cell keeps the view at one cell per text cell
  display.SetPixel(0, 4, 1);  // bottom half of the first cell
  const std::string frame = ComposeFrame(display, 41, 26, ColourDepth::kNone);
  std::string expected;
  for (int row = 1; row <= 25; ++row) {
    expected += "\x1b[" + std::to_string(row) + ";1H" + (row == 1 ? "\u2584" : " ") +
                std::string(39, ' ') + "\x1b[K";
  }
  expected += "\x1b[26;1H\x1b[J";
  EXPECT_EQ(frame, expected);
}

TEST_F(TerminalFrameTest, PictureWithoutTextIsShownPixelForPixel) {
  Display display(ScreenMode::kSixteenColour);
  for (int y = 1; y <= 12; ++y)
    for (int x = 1; x <= 16; ++x) display.SetPixel(x, y, (x + y) % 2 ? 4 : 0);
  const std::string picture = ComposeInline(display, 80, ColourDepth::kNone);
  // Two pixel rows a line: row 0 and 1, then 2 and 3, ... up to rows 12 (and 13).
  EXPECT_EQ(std::count(picture.begin(), picture.end(), '\n'), 7);
  std::string second_line;  // pixel rows 2 and 3: odd columns on top, even ones below
  for (int x = 1; x <= 16; ++x) second_line += x % 2 ? "\u2580" : "\u2584";
  const std::size_t first_end = picture.find('\n');
  EXPECT_EQ(picture.substr(first_end + 1, picture.find('\n', first_end + 1) - first_end - 1),
            " " + second_line);
}

TEST_F(TerminalFrameTest, InlinePictureStopsAtTheLastRowThatShowsAnything) {
  EXPECT_EQ(ComposeInline(display_, 80, ColourDepth::kNone), "AB\u2580\n\u2584\u2588\n");
  EXPECT_EQ(ComposeInline(display_, 2, ColourDepth::kNone), "AB\n\u2584\u2588\n");
  const std::string coloured = ComposeInline(display_, 80, ColourDepth::kTwoFiftySix);
  EXPECT_EQ(coloured.rfind("\x1b[38;5;231;48;5;16mA", 0), 0u) << coloured;
  EXPECT_EQ(std::count(coloured.begin(), coloured.end(), '\n'), 2);
  const std::string ending = " \x1b[0m\n";  // full width: background to the last column
  EXPECT_EQ(coloured.compare(coloured.size() - ending.size(), ending.size(), ending), 0)
      << coloured;
  EXPECT_EQ(ComposeInline(Display(ScreenMode::kSixteenColour), 80, ColourDepth::kTrueColour), "");
}

}  // namespace
TEST(PictureLinesTest, ShowsTwoPixelRowsALineInTheGivenColours) {
  // 3 x 3: colour 1 on top at x 0, colour 2 below it, colour 1 in the odd last row at x 2.
  const int pixels[3][3] = {{1, 0, 0}, {2, 0, 0}, {0, 0, 1}};
  const auto at = [&](int x, int y) { return pixels[y][x]; };
  const Rgb8 colours[] = {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}};
  EXPECT_EQ(ComposePictureLines(colours, 3, 3, at, ColourDepth::kNone), "\u2588  \n  \u2580\n");
  EXPECT_EQ(ComposePictureLines(colours, 3, 3, at, ColourDepth::kTrueColour),
            "\x1b[38;2;255;0;0;48;2;0;0;255m\u2580\x1b[48;2;0;0;0m  \x1b[0m\n"
            "\x1b[48;2;0;0;0m  \x1b[38;2;255;0;0m\u2580\x1b[0m\n");
  EXPECT_EQ(ComposePictureLines(colours, 0, 0, at, ColourDepth::kNone), "");
}

}  // namespace qv
