/*
 * Turns the text of a sprite file back into shapes of colour numbers and refuses what differs from
 * the form qvdefine writes. For each record Next takes lines from ReadLine, packs their values
 * into the bytes of an image block, has CheckBlock test header, size and padding, and then unpacks
 * the planes into one byte per pixel. That order matters: the decoding loops rely on the width and
 * height that CheckBlock has matched to a cell. The line number, the cell size and the end flags
 * carry over between calls, so a reader serves one pass over one stream.
 */
#include "sprites/sprite_file_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qv::sprites {
namespace {

// A value line of 11-character values ("-2147483648") and commas is the longest line.
constexpr std::size_t kLongestLine = kValuesPerLine * 11 + kValuesPerLine - 1;
static_assert(kLongestLine == 155);
constexpr std::size_t kReadSize = 64 * 1024;

std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted.append(1, '"').append(text).append(1, '"');
  return quoted;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The forms qvdefine writes a character number in: "12", "-3", "12.5", ".05",
// "1.234568E+07".
bool IsCharacterNumber(std::string_view text) {
  // Walks the text once, with digits returning how many it passed. A point needs a digit after it
  // ("12." fails) but not before it (".05" passes), a lone "-" has no mantissa, and an exponent
  // needs its sign and two digits, so "1E5" fails. Anything left over at the end is refused.
  std::size_t at = 0;
  const auto digits = [&] {
    const std::size_t from = at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    return at - from;
  };
  if (at < text.size() && text[at] == '-') ++at;
  std::size_t mantissa = digits();
  if (at < text.size() && text[at] == '.') {
    ++at;
    const std::size_t fraction = digits();
    if (fraction == 0) return false;
    mantissa += fraction;
  }
  if (mantissa == 0) return false;
  if (at < text.size() && text[at] == 'E') {
    ++at;
    if (at == text.size() || (text[at] != '+' && text[at] != '-')) return false;
    ++at;
    if (digits() < 2) return false;
  }
  return at == text.size();
}

}  // namespace

// The enum value is the mode's number in hexadecimal, so 0x13 prints as "13".
std::string ModeName(ScreenMode mode) {
  char name[8];
  std::snprintf(name, sizeof name, "%X", static_cast<int>(mode));
  return name;
}

// The stream stays the caller's to close. A mode without graphics is refused at once, as it has no
// block to decode.
SpriteFileReader::SpriteFileReader(std::FILE* in, ScreenMode mode)
    : in_(in), display_(mode), buffer_(kReadSize) {
  if (!display_.geometry().graphics) {
    throw std::invalid_argument("mode " + ModeName(mode) + " has no image blocks");
  }
  line_.reserve(kLongestLine + 1);
}

// The view points into line_, so it is good only until the next call. Messages use line_number_ +
// 1 until the line is complete and counted.
std::optional<std::string_view> SpriteFileReader::ReadLine() {
  line_.clear();
  bool started = false;
  for (;;) {
    if (buffer_at_ == buffer_end_) {
      buffer_at_ = 0;
      buffer_end_ = std::fread(buffer_.data(), 1, buffer_.size(), in_);
      if (buffer_end_ == 0) {
        // fread returns 0 both at the end and on an error. An end between lines is left to the
        // caller to judge, while an end after some characters is a line without CR LF.
        if (std::ferror(in_)) throw std::runtime_error(std::strerror(errno));
        if (!started) return std::nullopt;
        throw SpriteFileError(line_number_ + 1, "the file ends inside this line (no CR LF)");
      }
    }
    started = true;
    const char* from = buffer_.data() + buffer_at_;
    const std::size_t available = buffer_end_ - buffer_at_;
    const void* newline = std::memchr(from, '\n', available);
    // A line may straddle two buffer fills, so each turn takes the part up to the LF or to the end
    // of the buffer. The length is tested before the append, and line_ never grows past 155
    // characters and a CR.
    const std::size_t taken =
        newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - from) : available;
    // The CR before the LF is part of the line until it is checked.
    if (line_.size() + taken > kLongestLine + 1) {
      throw SpriteFileError(line_number_ + 1, "longer than any line qvdefine writes (" +
                                                  std::to_string(kLongestLine) + " characters)");
    }
    line_.append(from, taken);
    buffer_at_ += taken;
    if (newline) {
      ++buffer_at_;
      break;
    }
  }
  ++line_number_;
  if (line_.empty() || line_.back() != '\r') {
    throw SpriteFileError(line_number_, "does not end with CR LF");
  }
  line_.pop_back();
  if (line_.find('\r') != std::string::npos) {
    throw SpriteFileError(line_number_, "holds a CR before its end");
  }
  return std::string_view(line_);
}

bool SpriteFileReader::Next(SpriteShape& shape) {
  if (done_) return false;
  const std::optional<std::string_view> first = ReadLine();
  if (!first) {
    throw SpriteFileError(line_number_ + 1, "the file ends before its terminator line \"99\"");
  }
  if (*first == std::to_string(kEndSentinel)) {
    done_ = true;
    // The buffer can be used up exactly at the LF, so one more byte is tried from the stream
    // before the file counts as ended.
    if (buffer_at_ < buffer_end_ || std::fread(buffer_.data(), 1, 1, in_) == 1) {
      throw SpriteFileError(line_number_ + 1, "nothing may follow the terminator line \"99\"");
    }
    if (std::ferror(in_)) throw std::runtime_error(std::strerror(errno));
    return false;
  }
  if (ended_) {
    throw SpriteFileError(line_number_,
                          "qvdefine ends its run after a character number above 99, so the "
                          "terminator line \"99\" must follow that record");
  }
  if (!IsCharacterNumber(*first)) {
    throw SpriteFileError(line_number_,
                          Quoted(*first) + " is not a character number as qvdefine writes one");
  }
  // Copied now, since the next ReadLine overwrites the text that first points to.
  shape.label.assign(first->begin(), first->end());
  shape.line = line_number_;
  // A number such as 99.5 or 100 still has its record read, but the line after that record must
  // then be "99".
  if (std::strtod(shape.label.c_str(), nullptr) > kEndSentinel) ended_ = true;

  std::uint8_t block[kImageBufferBytes] = {};
  for (std::size_t j = 0; j < kValueLines; ++j) {
    const std::optional<std::string_view> line = ReadLine();
    if (!line) {
      throw SpriteFileError(line_number_ + 1, "the file ends inside the record of character " +
                                                  shape.label + " begun on line " +
                                                  std::to_string(shape.line) + " (value line " +
                                                  std::to_string(j) + " of 0 to " +
                                                  std::to_string(kValueLines - 1) + " is missing)");
    }
    const std::string_view text = *line;
    // 12 commas make 13 values. With the count settled, the loop below finds a comma after each of
    // the first 12 values and can step over it with ++at.
    const auto count = std::count(text.begin(), text.end(), ',') + 1;
    if (static_cast<std::size_t>(count) != kValuesPerLine) {
      throw SpriteFileError(line_number_, std::to_string(count) + " values; a value line holds " +
                                              std::to_string(kValuesPerLine) +
                                              ", separated by single commas");
    }
    // One pass over the line: each value as qvdefine writes one, an optional "-" and
    // digits without leading zeros, within the signed 32-bit range.
    std::size_t at = 0;
    for (std::size_t m = 0; m < kValuesPerLine; ++m, ++at) {
      const std::size_t from = at;
      const bool negative = at < text.size() && text[at] == '-';
      if (negative) ++at;
      const std::size_t digits = at;
      std::uint64_t magnitude = 0;
      // Stops after 11 digits, so magnitude cannot overflow; a twelfth digit is then met where a
      // comma should be, and the value is refused.
      while (at < text.size() && IsDigit(text[at]) && at - digits < 11) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[at] - '0');
        ++at;
      }
      // Accepted are "0", "2147483647" and "-2147483648"; refused are an empty value, "07", "-0"
      // and "2147483648".
      const std::size_t length = at - digits;
      if ((at < text.size() && text[at] != ',') || length == 0 ||
          (text[digits] == '0' && (length > 1 || negative)) ||
          magnitude > (negative ? 2147483648u : 2147483647u)) {
        const std::string_view value = text.substr(from, text.find(',', from) - from);
        throw SpriteFileError(line_number_, "value " + std::to_string(m + 1) + " " + Quoted(value) +
                                                " is not a signed 32-bit integer as qvdefine "
                                                "writes one");
      }
      // Two's complement, stored low byte first whatever the host's byte order: -2 becomes
      // 0xFFFFFFFE and the bytes FE FF FF FF.
      const auto bits = static_cast<std::uint32_t>(negative ? 0 - magnitude : magnitude);
      std::uint8_t* out = block + (j * kValuesPerLine + m) * 4;
      for (int b = 0; b < 4; ++b) out[b] = static_cast<std::uint8_t>(bits >> (8 * b));
    }
  }
  CheckBlock(block, shape.line);

  const ModeGeometry& g = display_.geometry();
  // The header holds two 16-bit fields, low byte first. The width counts bits, so 72 at 8 bits per
  // pixel is 9 pixels.
  shape.width = (block[0] | block[1] << 8) / g.bits_per_pixel;
  shape.height = block[2] | block[3] << 8;
  shape.pixels.assign(static_cast<std::size_t>(shape.width) * shape.height, 0);
  const std::size_t plane_row = (static_cast<std::size_t>(shape.width) * g.bits_per_pixel + 7) / 8;
  // Locals, so that the loop does not read the geometry again for every pixel.
  const int planes = g.planes, width = shape.width;
  const bool byte_pixels = g.bits_per_pixel == 8;
  // The planes alternate row by row: pixel row 0 of each plane in turn, then pixel row 1, so row
  // moves on by one plane row per turn of the inner loop.
  const std::uint8_t* row = block + 4;
  std::uint8_t* pixels = shape.pixels.data();
  for (int y = 0; y < shape.height; ++y, pixels += width) {
    for (int plane = 0; plane < planes; ++plane, row += plane_row) {
      if (byte_pixels) {
        std::copy(row, row + width, pixels);
        continue;
      }
      // Each plane supplies one bit of the colour, so bits in planes 0 and 2 make colour 5. The
      // pixels must start at 0 because the bits are ORed in.
      const auto bit = static_cast<std::uint8_t>(1 << plane);
      for (int x = 0; x < width; ++x) {
        // The leftmost pixel is the top bit: x = 10 is byte 1, mask 0x20.
        if (row[x / 8] & (0x80 >> (x % 8))) pixels[x] |= bit;
      }
    }
  }
  // Only colour numbers 0 to 15 are drawn, and pixel row 0 and column 0 never are.
  for (int y = 0; y < shape.height; ++y) {
    for (int x = 0; x < shape.width; ++x) {
      const int colour = shape.pixels[static_cast<std::size_t>(y) * shape.width + x];
      if (colour == 0 || (x > 0 && y > 0 && colour <= 15)) continue;
      int plane = 0;  // the first plane that holds a set bit of it
      while (g.bits_per_pixel == 1 && !(colour >> plane & 1)) ++plane;
      // Works back from the pixel to its byte and so to its line. A value line holds 13 x 4 = 52
      // bytes, so offset 60 is on the second one, two lines below shape.line.
      const std::size_t offset = 4 + (static_cast<std::size_t>(y) * g.planes + plane) * plane_row +
                                 static_cast<std::size_t>(x) * g.bits_per_pixel / 8;
      throw SpriteFileError(
          shape.line + 1 + static_cast<int>(offset / 4 / kValuesPerLine),
          "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") has colour " +
              std::to_string(colour) +
              (colour > 15 ? ", and qvdefine draws colours 0 to 15 only"
                           : ", but qvdefine never draws pixel row 0 or column 0") +
              " (was the file made in another mode than " + ModeName(display_.mode()) + "?)");
    }
  }
  return true;
}

// Throws at the first fault and otherwise returns with the cell recorded. The tests build on each
// other: the header gives the size, the size must fit the buffer, and only then does it serve to
// look for stray bytes and bits.
void SpriteFileReader::CheckBlock(const std::uint8_t* block, int record_line) {
  const ModeGeometry& g = display_.geometry();
  const int width_field = block[0] | block[1] << 8, height = block[2] | block[3] << 8;
  const int b = g.bits_per_pixel;
  const std::string mode = ModeName(display_.mode());
  const auto is_block_of = [&](const Cell& c) {
    return width_field == c.block_width() * b && height == c.block_height();
  };
  Cell cell;
  if (is_block_of(kSmallCell)) {
    cell = kSmallCell;
  } else if (is_block_of(kLargeCell)) {
    cell = kLargeCell;
  } else {
    const auto fields = [&](const Cell& c) {
      return std::string(c.name) + " cell: " + std::to_string(c.block_width() * b) + " and " +
             std::to_string(c.block_height());
    };
    throw SpriteFileError(record_line + 1, "the block's width field " +
                                               std::to_string(width_field) + " and height field " +
                                               std::to_string(height) + " are not a cell of mode " +
                                               mode + " (" + fields(kSmallCell) + ", " +
                                               fields(kLargeCell) + ")");
  }
  const int w = width_field / b;
  const std::size_t size = display_.BlockSize(w, height);
  // Without this test the decoding in Next would read past the end of the block buffer.
  if (size > kImageBufferBytes) {
    throw SpriteFileError(record_line + 1, "a large cell in mode " + mode + " makes a block of " +
                                               std::to_string(size) +
                                               " bytes, which does not fit the " +
                                               std::to_string(kImageBufferBytes) +
                                               "-byte buffer: qvdefine never writes one");
  }
  if (cell_ && *cell_ != cell) {
    throw SpriteFileError(record_line + 1,
                          std::string("a ") + cell.name + " cell after " + cell_->name +
                              " ones; qvdefine uses one cell size for a whole run");
  }
  cell_ = cell;
  const auto line_of = [&](std::size_t offset) {
    return record_line + 1 + static_cast<int>(offset / 4 / kValuesPerLine);
  };
  for (std::size_t o = size; o < kImageBufferBytes; ++o) {
    if (block[o] == 0) continue;
    throw SpriteFileError(line_of(o), "value " + std::to_string(o / 4 % kValuesPerLine + 1) +
                                          " holds bytes after the block's " + std::to_string(size) +
                                          " bytes, which must be 0 (was "
                                          "the file made in another mode than " +
                                          mode + "?)");
  }
  // In a plane row of 1 bit per pixel, the bits after the last pixel are 0.
  const std::size_t plane_row = (static_cast<std::size_t>(w) * b + 7) / 8;
  // 9 pixels of 1 bit take 2 bytes and leave 16 - 9 = 7 spare bits, mask 0x7F. At 8 bits per pixel
  // none are left over.
  const int spare_bits = static_cast<int>(plane_row * 8) - w * b;
  if (spare_bits == 0) return;
  const auto spare_mask = static_cast<std::uint8_t>((1 << spare_bits) - 1);
  // Starts at the last byte of the first plane row, after the 4 header bytes, and moves on by
  // whole plane rows.
  for (std::size_t o = 4 + plane_row - 1; o < size; o += plane_row) {
    if ((block[o] & spare_mask) == 0) continue;
    throw SpriteFileError(line_of(o),
                          "bits after the last pixel of a plane row are set (was the file made "
                          "in another mode than " +
                              mode + "?)");
  }
}

}  // namespace qv::sprites
