#ifndef QV_DEFINER_CELL_GEOMETRY_H_
#define QV_DEFINER_CELL_GEOMETRY_H_

#include <array>
#include <cstddef>
#include <cstdint>

namespace qv {

// The facts of the two files the definer reads and writes that every reader of them
// shares: the cells a shape is drawn in, and how a captured image block is laid out in
// the sprite file.

// A shape's cell: `width` x `height` pixels, drawn at columns 1 to width and rows 1 to
// height, so that its image block also holds the margin column 0 and row 0.
struct Cell {
  int width = 0, height = 0;
  int size_code = 0;  // the character file's first item for this cell
  const char* name = "";

  constexpr int block_width() const { return width + 1; }
  constexpr int block_height() const { return height + 1; }
  constexpr bool operator==(const Cell& other) const { return size_code == other.size_code; }
};

inline constexpr Cell kSmallCell{16, 12, 1, "small"};
inline constexpr Cell kLargeCell{32, 30, 2, "large"};

// The cell a character file's size code asks for: 2 the large one, any other value the
// small one.
constexpr const Cell& CellForSizeCode(float size_code) {
  return size_code == 2 ? kLargeCell : kSmallCell;
}

// The buffer that receives one captured image block: 169 signed 32-bit values, least
// significant byte first. Bytes after the block are 0.
inline constexpr std::size_t kImageBufferValues = 169;
inline constexpr std::size_t kImageBufferBytes = kImageBufferValues * 4;

using ImageBlockBuffer = std::array<std::uint8_t, kImageBufferBytes>;

// A shape record of the sprite file: the character number line, then the buffer's values
// in value lines of 13, separated by single commas.
inline constexpr std::size_t kValuesPerLine = 13;
inline constexpr std::size_t kValueLines = kImageBufferValues / kValuesPerLine;
inline constexpr std::size_t kLinesPerRecord = 1 + kValueLines;
static_assert(kValueLines * kValuesPerLine == kImageBufferValues);

// The character number that ends the character file, and the sprite file's last line.
inline constexpr int kEndSentinel = 99;

}  // namespace qv

#endif  // QV_DEFINER_CELL_GEOMETRY_H_
