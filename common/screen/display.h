#ifndef QV_COMMON_SCREEN_DISPLAY_H_
#define QV_COMMON_SCREEN_DISPLAY_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/screen/rgb.h"

namespace qv {

// The display modes the programs meet, numbered as the PC's BIOS numbers them.
enum class ScreenMode : int {
  kText = 0x03,           // 80 x 25 text
  kTwoColour = 0x11,      // 640 x 480, 2 colours, 1 plane
  kSixteenColour = 0x12,  // 640 x 480, 16 colours, 4 planes (the kit's own mode)
  kTwoFiftySix = 0x13,    // 320 x 200, 256 colours, 1 byte per pixel
};

// The fixed properties of a mode.
struct ModeGeometry {
  bool graphics;
  int width, height;  // pixels (for the text mode: the 8 x 16 cell raster shown)
  int columns, rows;  // text grid
  int cell_width, cell_height;
  int planes, bits_per_pixel;
  int colours;        // palette entries
  int text_colour;    // default colour number of printed text
  int scroll_bottom;  // last row of the scrolling area (the first is row 1)
};

const ModeGeometry& GeometryOf(ScreenMode mode);

// Parses "3", "11", "12" or "13" (the mode number in hexadecimal, as the PC names it).
std::optional<ScreenMode> ParseScreenMode(std::string_view text);

// The emulated PC display: mode, palette, pixels, text grid and cursor. Plain memory, no
// output of its own; the ways of showing it (terminal, plain text, snapshots) read it when
// the program's Console tells them to, so a change here is shown only after the next
// Console::Present, key wait or end.
// Rows and columns count from 1, pixels from (0, 0) at the top left.
class Display {
 public:
  explicit Display(ScreenMode mode);

  ScreenMode mode() const { return mode_; }
  const ModeGeometry& geometry() const { return *geometry_; }

  // Switches to `mode`: clears everything, resets the palette, homes the cursor.
  void SetMode(ScreenMode mode);

  // Sets palette entry `index` from a colour value blue * 65536 + green * 256 + red.
  // Throws RunTimeError 5 when the value is negative, above 0x3F3F3F or has an intensity
  // above 63, or the index is outside the palette.
  void SetPaletteColour(int index, std::int64_t value);
  Rgb palette(int index) const { return palette_.at(static_cast<std::size_t>(index)); }
  // Every palette entry, by colour number.
  std::span<const Rgb> palette() const { return palette_; }

  // Clears pixels and text to colour number 0 and homes the cursor.
  void Clear();

  // Places the cursor. Throws RunTimeError 5 outside the text grid.
  void Locate(int row, int column);
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }

  // Prints `text` at the cursor and then a line end. Text that reaches past the last
  // column goes on at column 1 of the next row. A line end on the last row of the
  // scrolling area scrolls that area up by one row.
  void Print(std::string_view text);

  // Sets pixel (x, y) to colour number `colour` (masked to the mode's colours). Throws
  // RunTimeError 5 in the text mode. A pixel outside the display is ignored.
  void SetPixel(int x, int y, int colour);
  // A colour number for SetPixelRow that leaves its pixel as it is.
  static constexpr std::uint8_t kKeepPixel = 0xFF;
  using ColourTable = std::array<std::uint8_t, 256>;
  // Sets the pixels from (x, y) rightwards, one for each of `codes`: pixel x + i to
  // colour number colour_of[codes[i]] as SetPixel would, or leaves it when that is
  // kKeepPixel (so colour number 255 cannot be set this way). Throws RunTimeError 5 in the
  // text mode when any pixel is to be set. Pixels outside the display are ignored.
  void SetPixelRow(int x, int y, std::span<const char> codes, const ColourTable& colour_of);
  // Pixels x to x + n - 1 of row y, for a caller that works out their colour numbers itself
  // (each within the mode's colours: 0 or 1, 0 to 15, 0 to 255) and sets them as it goes;
  // counts as a change. Only for a graphics mode, and every one of the pixels must lie on
  // the display.
  std::span<std::uint8_t> PixelsToSet(int x, int y, int n) {
    ++generation_;
    return {PixelRow(y) + x, static_cast<std::size_t>(n)};
  }
  // The colour number at (x, y); 0 outside the display or in the text mode.
  std::uint8_t Pixel(int x, int y) const;

  // The size in bytes of the image block of a w x h rectangle in the mode in effect.
  std::size_t BlockSize(int w, int h) const;

  // Captures the rectangle from (x1, y1) to (x2, y2), both corners included, as an image
  // block in the mode in effect into `out`; returns the block's size. Throws RunTimeError 5
  // in the text mode, for a rectangle outside the display, or when the block is larger
  // than `out`, before anything is written.
  std::size_t Capture(int x1, int y1, int x2, int y2, std::span<std::uint8_t> out) const;

  // The character at (row, column), and whether anything was printed there since the last
  // clear. Cells never printed hold a blank.
  char Cell(int row, int column) const;
  bool CellPrinted(int row, int column) const;

  // Raised by every change; lets a view tell whether there is anything new to show.
  std::uint64_t generation() const { return generation_; }

 private:
  void LineEnd();
  void ScrollUp();
  std::size_t CellIndex(int row, int column) const;
  // Row `y` (on the display) of the pixel store, which it makes when there is none yet.
  std::uint8_t* PixelRow(int y) {
    if (!pixels_) [[unlikely]]
      MakePixelStore();
    return pixels_.get() + static_cast<std::size_t>(y) * geometry_->width;
  }
  void MakePixelStore();

  ScreenMode mode_;
  const ModeGeometry* geometry_;
  std::vector<Rgb> palette_;
  struct FreePixels {
    void operator()(std::uint8_t* pixels) const noexcept;
  };
  // One colour number per pixel, row by row; none while every pixel is colour 0.
  std::unique_ptr<std::uint8_t[], FreePixels> pixels_;
  std::vector<char> cells_;
  std::vector<bool> printed_;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  std::uint64_t generation_ = 0;
};

// The palette a mode starts with (the standard VGA colours).
std::vector<Rgb> DefaultPalette(ScreenMode mode);

}  // namespace qv

#endif  // QV_COMMON_SCREEN_DISPLAY_H_
