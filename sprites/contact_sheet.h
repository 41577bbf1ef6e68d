#ifndef QV_SPRITES_CONTACT_SHEET_H_
#define QV_SPRITES_CONTACT_SHEET_H_

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/screen/rgb.h"
#include "common/screen/terminal_frame.h"
#include "sprites/shape_palette.h"
#include "sprites/sprite_file_reader.h"

namespace qv::sprites {

// The sheet's own colours, apart from the palette's.
inline constexpr Rgb8 kSheetColour{48, 48, 48};     // between and around the shapes
inline constexpr Rgb8 kFrameColour{128, 128, 128};  // a line around each shape
inline constexpr Rgb8 kInkColour{232, 232, 232};    // caption and labels

// Where everything stands on the PNG sheet, in pixels: a caption line at the top, then the
// shapes in rows of `columns`, each one enlarged `scale` times in a frame with its label
// above it.
struct SheetLayout {
  static constexpr int kMargin = 8, kGap = 8, kTextHeight = 16, kTextWidth = 8;

  // `label_length`: characters of the longest label; `caption_length` those of the caption.
  SheetLayout(int block_width, int block_height, int scale, int columns, int shapes,
              std::size_t label_length, std::size_t caption_length);

  int block_width, block_height, scale, columns, shapes;
  int tile_width, tile_height;  // one shape with its frame and label
  int width, height;

  int rows() const { return (shapes + columns - 1) / columns; }
  // The top left corner of shape `index`'s label, and of its enlarged pixel (0, 0).
  int LabelX(int index) const;
  int LabelY(int index) const;
  int ShapeX(int index) const { return LabelX(index) + 1; }
  int ShapeY(int index) const { return LabelY(index) + kTextHeight + 4 + 1; }
};

// Paints the PNG sheet and hands out its pixel rows in order; it holds one row of shapes
// and one pixel row of the sheet. `palette` gives colour number n's colour.
class SheetPainter {
 public:
  using RowSink = std::function<void(std::span<const std::uint8_t> rgb)>;
  SheetPainter(const SheetLayout& layout, std::vector<Rgb8> palette, std::string caption,
               RowSink emit);

  // The next shape, of the layout's block size; at most layout.shapes of them.
  void Add(const SpriteShape& shape);
  // Paints what is left; every row of the sheet has then been handed out.
  void Finish();

 private:
  void PaintBand();
  // Row `dy` of the glyphs of `text`, from column `x` of the row being painted.
  void TextRow(int x, int dy, std::string_view text);
  void Put(int x, const Rgb8& colour);
  void Clear();
  void Emit();
  void EmitBlankRows(int count);

  SheetLayout layout_;
  std::vector<Rgb8> palette_;
  RowSink emit_;
  std::vector<std::uint8_t> row_;  // the row being painted
  std::vector<SpriteShape> band_;
  int first_of_band_ = 0;
  int rows_emitted_ = 0;
};

// The same sheet for a terminal, `columns` wide, as text written to `write` band by band:
// the caption, then for each row of shapes a line of labels and the shapes pixel for pixel
// (one pixel column and two pixel rows a character cell).
class TerminalSheet {
 public:
  using TextSink = std::function<void(std::string_view text)>;
  TerminalSheet(int columns, const std::vector<Rgb8>& palette, ColourDepth depth,
                std::string_view caption, TextSink write);

  void Add(const SpriteShape& shape);
  void Finish();

 private:
  void WriteBand();

  int columns_;
  ColourDepth depth_;
  std::vector<Rgb8> colours_;  // 0: the sheet, n + 1: colour number n
  TextSink write_;
  std::vector<SpriteShape> band_;
};

}  // namespace qv::sprites

#endif  // QV_SPRITES_CONTACT_SHEET_H_
