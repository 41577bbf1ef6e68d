#ifndef QV_SPRITES_SPRITE_FILE_READER_H_
#define QV_SPRITES_SPRITE_FILE_READER_H_

#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/screen/display.h"
#include "definer/cell_geometry.h"

namespace qv::sprites {

// A sprite file that qvdefine cannot have written in the mode given: `line` is the line at
// fault (counted from 1), what() the whole message, "line N: ...".
class SpriteFileError : public std::runtime_error {
 public:
  SpriteFileError(int line, const std::string& message)
      : std::runtime_error("line " + std::to_string(line) + ": " + message), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

// The mode's number as the PC names it: "11", "12", "13".
std::string ModeName(ScreenMode mode);

// One shape record, decoded.
struct SpriteShape {
  std::string label;                 // the character number line as written, e.g. "12.5"
  int line = 0;                      // where the record starts
  int width = 0, height = 0;         // the image block's pixels (the cell and its margin)
  std::vector<std::uint8_t> pixels;  // colour numbers, width x height, the top row first
};

// Reads a sprite definition file line by line and checks each record against what qvdefine
// writes in `mode` (11, 12 or 13): CR LF on every line, a character number line, thirteen
// value lines of thirteen signed 32-bit values, a block header that is a cell of the mode,
// one cell size for the whole file, nothing but zeros after the block and in the bits and
// pixels qvdefine never sets, the terminator line "99" and nothing after it. Memory stays
// the same however long the file: a line longer than any the definer writes is refused
// before it is read whole.
class SpriteFileReader {
 public:
  SpriteFileReader(std::FILE* in, ScreenMode mode);

  // Reads the next shape record into `shape`; false once the terminator line and the end
  // of the file have been read. Throws SpriteFileError at the first fault, and
  // std::runtime_error when the file cannot be read.
  bool Next(SpriteShape& shape);

  // The cell of the shapes read so far (meaningful after the first shape).
  Cell cell() const { return cell_.value_or(kSmallCell); }

 private:
  // The next line without its CR LF; nullopt at the end of the file.
  std::optional<std::string_view> ReadLine();
  void CheckBlock(const std::uint8_t* block, int record_line);

  std::FILE* in_;
  Display display_;  // for the mode's geometry and block sizes
  std::vector<char> buffer_;
  std::size_t buffer_at_ = 0, buffer_end_ = 0;
  std::string line_;
  int line_number_ = 0;
  std::optional<Cell> cell_;
  bool ended_ = false;  // the run's last record (a number above 99) has been read
  bool done_ = false;
};

}  // namespace qv::sprites

#endif  // QV_SPRITES_SPRITE_FILE_READER_H_
