#include "common/screen/terminal_frame.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "common/screen/code_page_437.h"
#include "common/screen/utf8.h"
#include "common/screen/vga_palette.h"

namespace qv {
namespace {

constexpr char32_t kUpperHalf = 0x2580, kLowerHalf = 0x2584, kFullBlock = 0x2588;

// The 16 ANSI colours in ANSI order, at the values of the matching standard colours. ANSI
// numbers red as bit 0 and blue as bit 2; the PC's colour numbers have them the other way.
constexpr std::array<Rgb8, 16> kAnsiColours = [] {
  std::array<Rgb8, 16> colours{};
  for (int ansi = 0; ansi < 16; ++ansi) {
    const int vga = (ansi & 0b1010) | ((ansi & 1) << 2) | ((ansi >> 2) & 1);
    colours[static_cast<std::size_t>(ansi)] =
        ToRgb8(kStandardColours[static_cast<std::size_t>(vga)]);
  }
  return colours;
}();
constexpr std::array<int, 6> kCubeLevels{0, 95, 135, 175, 215, 255};

int Square(int v) { return v * v; }

int Distance(Rgb8 a, Rgb8 b) {
  return Square(a.red - b.red) + Square(a.green - b.green) + Square(a.blue - b.blue);
}

int NearestAnsi(Rgb8 colour) {
  int best = 0;
  for (int i = 1; i < 16; ++i) {
    if (Distance(colour, kAnsiColours[i]) < Distance(colour, kAnsiColours[best])) best = i;
  }
  return best;
}

int NearestCubeLevel(int value) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    if (std::abs(value - kCubeLevels[i]) < std::abs(value - kCubeLevels[best])) best = i;
  }
  return best;
}

// Codes 16 to 231 are a 6 x 6 x 6 cube, 232 to 255 a grey ramp from 8 to 238 in steps
// of 10. The cube's nearest point is found channel by channel.
int Nearest256(Rgb8 colour) {
  const int r = NearestCubeLevel(colour.red), g = NearestCubeLevel(colour.green),
            b = NearestCubeLevel(colour.blue);
  const Rgb8 cube{static_cast<std::uint8_t>(kCubeLevels[r]),
                  static_cast<std::uint8_t>(kCubeLevels[g]),
                  static_cast<std::uint8_t>(kCubeLevels[b])};
  const int mean = (colour.red + colour.green + colour.blue) / 3;
  const int step = std::clamp((mean - 8 + 5) / 10, 0, 23);
  const auto level = static_cast<std::uint8_t>(8 + 10 * step);
  if (Distance(colour, {level, level, level}) < Distance(colour, cube)) return 232 + step;
  return 16 + 36 * r + 6 * g + b;
}

// What one terminal cell shows: a character and two colour numbers.
struct Shown {
  char32_t glyph;
  int foreground;  // unused for a blank
  int background;
};

// A cell that shows two pixels, the top one and the one below it, by their colour numbers;
// colour number 0 is the background.
Shown HalfBlocks(int top, int bottom, ColourDepth depth) {
  if (top == 0 && bottom == 0) return {U' ', 0, 0};
  if (top == 0) return {kLowerHalf, bottom, 0};
  if (bottom == 0) return {kUpperHalf, top, 0};
  // Without colour two different halves can only show as both set.
  if (top == bottom || depth == ColourDepth::kNone) return {kFullBlock, top, 0};
  return {kUpperHalf, top, bottom};
}

// Writes cells with whatever colour change each needs first, colour number n showing as
// `colours[n]`.
class CellWriter {
 public:
  CellWriter(std::vector<Rgb8> colours, ColourDepth depth)
      : colours_(std::move(colours)), depth_(depth) {}

  ColourDepth depth() const { return depth_; }

  void Append(std::string& out, const Shown& shown) {
    if (depth_ != ColourDepth::kNone) {
      std::string parameters;
      // A blank shows no foreground, so it keeps whichever is set.
      if (shown.glyph != U' ' && shown.foreground != foreground_) {
        parameters = ColourParameters(colours_[shown.foreground], depth_, false);
        foreground_ = shown.foreground;
      }
      if (shown.background != background_) {
        if (!parameters.empty()) parameters += ';';
        parameters += ColourParameters(colours_[shown.background], depth_, true);
        background_ = shown.background;
      }
      if (!parameters.empty()) out += "\x1b[" + parameters + "m";
    }
    AppendUtf8(out, shown.glyph);
  }

  // Appends an attribute reset (nothing without colour) and forgets the colours set.
  void Reset(std::string& out) {
    if (depth_ != ColourDepth::kNone) out += "\x1b[0m";
    foreground_ = background_ = kUnset;
  }

 private:
  static constexpr int kUnset = -1;

  std::vector<Rgb8> colours_;
  ColourDepth depth_;
  int foreground_ = kUnset;
  int background_ = kUnset;
};

class FrameBuilder {
 public:
  FrameBuilder(const Display& display, ColourDepth depth)
      : display_(display), writer_(ToRgb8(display.palette()), depth) {
    const ModeGeometry& g = display.geometry();
    // A picture without text (the definer's shapes, drawn at the top left) is shown pixel
    // for pixel, two pixel rows a cell, or its small shapes would shrink to a few cells.
    fine_ = g.graphics;
    for (int row = 1; fine_ && row <= g.rows; ++row) {
      for (int column = 1; fine_ && column <= g.columns; ++column) {
        if (display.CellPrinted(row, column)) fine_ = false;
      }
    }
  }

  Shown CellAt(int row, int column) {
    const ModeGeometry& g = display_.geometry();
    if (display_.CellPrinted(row, column)) {
      const char cell = display_.Cell(row, column);
      return {ShowsBlank(cell) ? U' ' : kCodePage437[static_cast<unsigned char>(cell)],
              g.text_colour, 0};
    }
    if (!g.graphics) return {U' ', 0, 0};
    int top, bottom;
    if (fine_) {
      top = display_.Pixel(column - 1, 2 * (row - 1));
      bottom = display_.Pixel(column - 1, 2 * (row - 1) + 1);
    } else {
      const int x = (column - 1) * g.cell_width, y = (row - 1) * g.cell_height;
      const int half = g.cell_height / 2;
      top = MostFrequent(x, y, g.cell_width, half);
      bottom = MostFrequent(x, y + half, g.cell_width, g.cell_height - half);
    }
    return HalfBlocks(top, bottom, writer_.depth());
  }

  void Append(std::string& out, const Shown& shown) { writer_.Append(out, shown); }
  void Reset(std::string& out) { writer_.Reset(out); }

 private:
  int MostFrequent(int x0, int y0, int width, int height) {
    int best = 0;
    touched_.clear();
    for (int y = y0; y < y0 + height; ++y) {
      for (int x = x0; x < x0 + width; ++x) {
        const int c = display_.Pixel(x, y);
        if (c == 0) continue;
        if (counts_[c]++ == 0) touched_.push_back(c);
      }
    }
    for (int c : touched_) {
      if (best == 0 || counts_[c] > counts_[best] || (counts_[c] == counts_[best] && c < best)) {
        best = c;
      }
    }
    for (int c : touched_) counts_[c] = 0;
    return best;
  }

  const Display& display_;
  CellWriter writer_;
  bool fine_ = false;  // one pixel column and two pixel rows a cell
  std::array<int, 256> counts_{};
  std::vector<int> touched_;
};

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

}  // namespace

ColourDepth ColourDepthFrom(std::optional<std::string_view> no_color,
                            std::optional<std::string_view> term,
                            std::optional<std::string_view> colorterm) {
  if ((no_color && !no_color->empty()) || term == "dumb") return ColourDepth::kNone;
  if (colorterm == "truecolor" || colorterm == "24bit") return ColourDepth::kTrueColour;
  if (term && term->find("256color") != std::string_view::npos) return ColourDepth::kTwoFiftySix;
  return ColourDepth::kSixteen;
}

std::string ColourParameters(Rgb8 colour, ColourDepth depth, bool background) {
  std::string out;
  switch (depth) {
    case ColourDepth::kNone:
      break;
    case ColourDepth::kTrueColour:
      out = background ? "48;2;" : "38;2;";
      AppendNumber(out, colour.red);
      out += ';';
      AppendNumber(out, colour.green);
      out += ';';
      AppendNumber(out, colour.blue);
      break;
    case ColourDepth::kTwoFiftySix:
      out = background ? "48;5;" : "38;5;";
      AppendNumber(out, Nearest256(colour));
      break;
    case ColourDepth::kSixteen: {
      const int ansi = NearestAnsi(colour);
      AppendNumber(out, (ansi < 8 ? 30 + ansi : 90 + ansi - 8) + (background ? 10 : 0));
      break;
    }
  }
  return out;
}

std::string ComposeFrame(const Display& display, int columns, int rows, ColourDepth depth) {
  const ModeGeometry& g = display.geometry();
  FrameBuilder builder(display, depth);
  std::string out;
  const int shown_rows = std::min(g.rows, rows), shown_columns = std::min(g.columns, columns);
  for (int row = 1; row <= shown_rows; ++row) {
    out += "\x1b[";
    AppendNumber(out, row);
    out += ";1H";
    for (int column = 1; column <= shown_columns; ++column) {
      builder.Append(out, builder.CellAt(row, column));
    }
    // Only when the row ends before the terminal's edge: with autowrap off the cursor stays
    // on the last column, and erasing there would take the last character.
    if (g.columns < columns) {
      builder.Reset(out);
      out += "\x1b[K";
    }
  }
  if (g.rows < rows) {
    builder.Reset(out);
    out += "\x1b[";
    AppendNumber(out, g.rows + 1);
    out += ";1H\x1b[J";
  }
  builder.Reset(out);
  return out;
}

std::string ComposeInline(const Display& display, int columns, ColourDepth depth) {
  const ModeGeometry& g = display.geometry();
  FrameBuilder builder(display, depth);
  const int shown_columns = std::min(g.columns, columns);
  std::string out;
  std::size_t kept = 0;  // length of `out` up to the last row that shows anything
  for (int row = 1; row <= g.rows; ++row) {
    std::vector<Shown> cells;
    for (int column = 1; column <= shown_columns; ++column) {
      cells.push_back(builder.CellAt(row, column));
    }
    auto end = cells.end();
    while (end != cells.begin() && std::prev(end)->glyph == U' ') --end;
    const bool shows_anything = end != cells.begin();
    if (depth != ColourDepth::kNone) end = cells.end();  // the background is part of it
    for (auto it = cells.begin(); it != end; ++it) builder.Append(out, *it);
    builder.Reset(out);
    out += '\n';
    if (shows_anything) kept = out.size();
  }
  out.resize(kept);
  return out;
}

std::string ComposePictureLines(std::span<const Rgb8> colours, int width, int height,
                                const std::function<int(int x, int y)>& colour_at,
                                ColourDepth depth) {
  CellWriter writer(std::vector<Rgb8>(colours.begin(), colours.end()), depth);
  std::string out;
  for (int y = 0; y < height; y += 2) {
    for (int x = 0; x < width; ++x) {
      writer.Append(out,
                    HalfBlocks(colour_at(x, y), y + 1 < height ? colour_at(x, y + 1) : 0, depth));
    }
    writer.Reset(out);
    out += '\n';
  }
  return out;
}

}  // namespace qv
