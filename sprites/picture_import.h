#ifndef QV_SPRITES_PICTURE_IMPORT_H_
#define QV_SPRITES_PICTURE_IMPORT_H_

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "definer/cell_geometry.h"
#include "sprites/picture_reader.h"
#include "sprites/shape_palette.h"

namespace qv::sprites {

// How many refused pixels a report lists; the rest are counted.
inline constexpr std::size_t kListedPixelFaults = 20;

// A pixel that is neither fully transparent nor opaque in one of the colours.
struct PixelFault {
  int x = 0, y = 0;                     // in the picture, from 0 at the top left
  std::array<std::uint16_t, 4> rgba{};  // 16 bits a sample, as PictureReader gives them
};

// What an import found wrong; nothing of the picture may be written when any() holds.
struct ImportFaults {
  std::vector<PixelFault> pixels;  // the first kListedPixelFaults
  std::int64_t pixel_count = 0;
  // The first cell that holds a shape but whose number would be 99 or more, and how many
  // such cells there are.
  std::optional<int> numbering_position;
  int numbering_count = 0;

  bool any() const { return pixel_count > 0 || numbering_count > 0; }
};

// Reads the shapes of `picture`, cells of `cell` side by side, left to right and top to
// bottom, the cell at position k numbered first + k; each pixel fully transparent
// (colour 0) or opaque in one of `colours` (colour number n at index n, intensities 0 to
// 63), each of its samples an 8-bit rendering of the colour's intensity that IntensityOf
// takes (in a 16-bit picture, that value times 257). Where two colours are the same, the
// lower number is taken. `shape` is
// handed each cell that holds a shape, in order, with its number and its rows of colour
// digits; a cell with a refused pixel or number is not handed on, and every cell is read
// all the same so that the faults can all be told. Throws std::runtime_error when the
// picture is not a whole number of cells, or cannot be read.
using ShapeSink = std::function<void(int number, const std::vector<std::string>& rows)>;
ImportFaults ImportPicture(PictureReader& picture, const Cell& cell, int first,
                           const std::vector<Rgb>& colours, const ShapeSink& shape);

}  // namespace qv::sprites

#endif  // QV_SPRITES_PICTURE_IMPORT_H_
