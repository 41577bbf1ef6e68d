/*
 * Turns a stream of shapes into a picture, as RGB pixel rows or as terminal text. SheetLayout
 * works out all positions beforehand; SheetPainter's constructor hands out the caption, Add
 * collects shapes until a band of `columns` is full, and PaintBand then paints it. TerminalSheet
 * gathers bands in the same way but writes each as text. Both need Finish after the last Add,
 * since a band that is not full waits until then.
 */
#include "sprites/contact_sheet.h"

#include <algorithm>
#include <cstdint>

#include "common/screen/bitmap_font.h"

namespace qv::sprites {
namespace {

constexpr int kLabelBand = SheetLayout::kTextHeight + 4;  // a label and the space below it

// The glyph row of the built-in font; without a font, a character shows as a solid block.
std::uint8_t GlyphRow(char c, int row) {
  if (!kFontFound) return c == ' ' ? 0x00 : 0xFF;
  return kFont8x16[static_cast<unsigned char>(c)][row];
}

}  // namespace

SheetLayout::SheetLayout(int block_width, int block_height, int scale, int columns, int shapes,
                         std::size_t label_length, std::size_t caption_length)
    : block_width(block_width),
      block_height(block_height),
      scale(scale),
      columns(std::max(1, std::min(columns, shapes))),
      shapes(shapes) {
  // A tile is as wide as its frame or the longest label, whichever is wider. Blocks of 3 x 2 at
  // scale 4 with labels of 2 characters give max(14, 16) = 16 across and 20 + 8 + 2 = 30 down.
  tile_width = std::max(block_width * scale + 2, static_cast<int>(label_length) * kTextWidth);
  tile_height = kLabelBand + block_height * scale + 2;
  // this-> reads the member, already cut to the number of shapes and at least 1; the parameter of
  // the same name may be larger.
  const int grid = this->columns * tile_width + (this->columns - 1) * kGap;
  width = 2 * kMargin + std::max(grid, static_cast<int>(caption_length) * kTextWidth);
  // SheetPainter hands out exactly this many rows. A gap stands between bands but not below the
  // last: three bands of 30 give 32 + 90 + 16 + 8 = 146.
  height = kMargin + kTextHeight + kGap + rows() * tile_height + std::max(0, rows() - 1) * kGap +
           kMargin;
}

int SheetLayout::LabelX(int index) const { return kMargin + index % columns * (tile_width + kGap); }

int SheetLayout::LabelY(int index) const {
  return kMargin + kTextHeight + kGap + index / columns * (tile_height + kGap);
}

SheetPainter::SheetPainter(const SheetLayout& layout, std::vector<Rgb8> palette,
                           std::string caption, RowSink emit)
    : layout_(layout),
      palette_(std::move(palette)),
      emit_(std::move(emit)),
      row_(static_cast<std::size_t>(layout_.width) * 3) {
  EmitBlankRows(SheetLayout::kMargin);
  for (int dy = 0; dy < SheetLayout::kTextHeight; ++dy) {
    Clear();
    TextRow(SheetLayout::kMargin, dy, caption);
    Emit();
  }
  EmitBlankRows(SheetLayout::kGap);
  band_.reserve(static_cast<std::size_t>(layout_.columns));
}

void SheetPainter::Add(const SpriteShape& shape) {
  band_.push_back(shape);
  if (static_cast<int>(band_.size()) == layout_.columns) PaintBand();
}

void SheetPainter::Finish() {
  if (!band_.empty()) PaintBand();
  // After the last band this is the bottom margin; if fewer shapes came than the layout counts on,
  // blank rows still fill the sheet to its height.
  EmitBlankRows(layout_.height - rows_emitted_);
}

// Row by row, so that only one row of the sheet is held however wide it is.
void SheetPainter::PaintBand() {
  const SheetLayout& l = layout_;
  const int frame_width = l.block_width * l.scale + 2, frame_height = l.block_height * l.scale + 2;
  for (int y = 0; y < l.tile_height; ++y) {
    Clear();
    for (std::size_t k = 0; k < band_.size(); ++k) {
      const SpriteShape& shape = band_[k];
      const int x0 = l.LabelX(first_of_band_ + static_cast<int>(k));
      if (y < SheetLayout::kTextHeight) {
        TextRow(x0, y, shape.label);
        continue;
      }
      const int fy = y - kLabelBand;  // the row within the frame
      if (fy < 0) continue;
      const bool edge_row = fy == 0 || fy == frame_height - 1;
      // Edge rows read no pixels, so they point at row 0: for the bottom edge (fy - 1) / scale
      // would be block_height, one row past the shape.
      const std::uint8_t* pixels =
          shape.pixels.data() + static_cast<std::size_t>(edge_row ? 0 : (fy - 1) / l.scale) *
                                    static_cast<std::size_t>(shape.width);
      for (int x = 0; x < frame_width; ++x) {
        const bool edge = edge_row || x == 0 || x == frame_width - 1;
        // At scale 4, x = 1 to 4 show pixel 0 and 5 to 8 pixel 1. Pixel values index the palette
        // directly, so each must be below its size.
        Put(x0 + x, edge ? kFrameColour : palette_[pixels[(x - 1) / l.scale]]);
      }
    }
    Emit();
  }
  first_of_band_ += static_cast<int>(band_.size());
  band_.clear();
  if (first_of_band_ < l.shapes) EmitBlankRows(SheetLayout::kGap);
}

void SheetPainter::TextRow(int x, int dy, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint8_t bits = GlyphRow(text[i], dy);
    for (int dx = 0; dx < SheetLayout::kTextWidth; ++dx) {
      const int px = x + static_cast<int>(i) * SheetLayout::kTextWidth + dx;
      // The highest bit is the glyph's leftmost pixel. Text is cut off at the sheet's right side,
      // since Put would write beyond the row.
      if ((bits & (0x80 >> dx)) && px < layout_.width) Put(px, kInkColour);
    }
  }
}

void SheetPainter::Put(int x, const Rgb8& colour) {
  std::uint8_t* const pixel = row_.data() + static_cast<std::size_t>(x) * 3;
  pixel[0] = colour.red, pixel[1] = colour.green, pixel[2] = colour.blue;
}

void SheetPainter::Clear() {
  for (int x = 0; x < layout_.width; ++x) Put(x, kSheetColour);
}

void SheetPainter::Emit() {
  // The sink sees row_ itself, which the next row overwrites; a sink that keeps rows must copy
  // them.
  emit_(row_);
  ++rows_emitted_;
}

void SheetPainter::EmitBlankRows(int count) {
  Clear();
  for (int i = 0; i < count; ++i) Emit();
}

TerminalSheet::TerminalSheet(int columns, const std::vector<Rgb8>& palette, ColourDepth depth,
                             std::string_view caption, TextSink write)
    : columns_(std::max(columns, 1)), depth_(depth), write_(std::move(write)) {
  colours_.push_back(kSheetColour);
  colours_.insert(colours_.end(), palette.begin(), palette.end());
  write_(std::string(caption) + "\n");
}

void TerminalSheet::Add(const SpriteShape& shape) {
  band_.push_back(shape);
  // One column between shapes; the line holds as many as fit, and at least one.
  // In 64 bits: the terminal's width may be as large as an int holds (COLUMNS=2147483647).
  const std::int64_t per_line =
      std::max<std::int64_t>(1, (std::int64_t{columns_} + 1) / (std::int64_t{shape.width} + 1));
  // With 7 columns and shapes 3 wide, (7 + 1) / (3 + 1) = 2: the + 1 on the terminal's width
  // allows for the last shape needing no column after it.
  if (static_cast<std::int64_t>(band_.size()) >= per_line) WriteBand();
}

void TerminalSheet::Finish() {
  if (!band_.empty()) WriteBand();
}

void TerminalSheet::WriteBand() {
  // The first shape's size stands for the whole band, so its shapes must all be of one size.
  const int w = band_.front().width, h = band_.front().height;
  std::string labels;
  for (const SpriteShape& shape : band_) {
    std::string label = shape.label.substr(0, static_cast<std::size_t>(w));
    label.resize(static_cast<std::size_t>(w) + 1, ' ');
    labels += label;
  }
  // If all labels are blank, find_last_not_of gives npos, and npos + 1 wraps to 0: an empty line.
  labels.resize(labels.find_last_not_of(' ') + 1);
  write_("\n" + labels + "\n");
  // Without colour only colour number 0 and the sheet show as blanks.
  const auto colour_at = [&](int x, int y) {
    const SpriteShape& shape = band_[static_cast<std::size_t>(x / (w + 1))];
    const int px = x % (w + 1);
    if (px == w) return 0;
    const int c = shape.pixels[static_cast<std::size_t>(y) * shape.width + px];
    return c == 0 && depth_ == ColourDepth::kNone ? 0 : c + 1;
  };
  const int width = static_cast<int>(band_.size()) * (w + 1) - 1;
  write_(ComposePictureLines(colours_, width, h, colour_at, depth_));
  band_.clear();
}

}  // namespace qv::sprites
