#ifndef QV_SPRITES_SHAPE_LISTING_H_
#define QV_SPRITES_SHAPE_LISTING_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "definer/cell_geometry.h"

namespace qv::sprites {

// Writes shapes as text, every line ended by CR LF, in one of two forms (the text is held
// and written in large pieces, the last at Finish):
// - kCharacterFile, the file an engine writes for qvdefine (qvchrdef.tmp), one item a
//   line: the size code, the background colour, then for each shape its number and its
//   rows in double quotes, then the end sentinel;
// - kBasic, BASIC DATA lines to paste into an engine: a REM line saying what follows,
//   then for each shape a DATA line with its number in quotes and one with each row.
class ShapeListing {
 public:
  enum class Form { kCharacterFile, kBasic };
  using TextSink = std::function<void(std::string_view text)>;

  // Writes what comes before the shapes. `background`: negative for none, written -1.
  ShapeListing(Form form, const Cell& cell, std::int64_t background, TextSink write);

  // `rows`: the cell's height of rows, each the cell's width of colour digits 0-9, A-F.
  void Add(int number, const std::vector<std::string>& rows);
  // Writes what comes after the last shape, and what is still held.
  void Finish();

 private:
  void Line(std::string_view text);

  Form form_;
  TextSink write_;
  // What is written next: handed to `write_` in pieces of about kPiece bytes, since a
  // write of the system's costs far more than a few lines' bytes.
  static constexpr std::size_t kPiece = 256 * 1024;
  std::string text_;
};

}  // namespace qv::sprites

#endif  // QV_SPRITES_SHAPE_LISTING_H_
