/*
 * Parses a complete sprite file and traps at the first thing that breaks its format. The text is
 * cut into CR LF lines, the terminator and line count are settled, and then each record is taken
 * in turn: its number is checked as text, and its value lines are turned back into the bytes of an
 * image block. That block is then checked against the display geometry. The order matters, since
 * later steps index lines and bytes whose presence the earlier checks have established. Nothing is
 * kept between calls.
 */
#include "fuzz/sprite_file_check.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "definer/cell_geometry.h"
#include "fuzz/fuzz_check.h"

namespace qv::fuzzing {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True for an empty text too, which lets ".05" have an empty whole part; callers that need a digit
// test for emptiness themselves.
bool AllDigits(std::string_view s) {
  for (char c : s) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// The lines of `text`, each of which must end with CR LF; no CR or LF stands elsewhere.
std::vector<std::string_view> CrLfLines(std::string_view text) {
  // The views point into the caller's text, so they are good only as long as it is.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    QV_FUZZ_CHECK(end != std::string_view::npos, "every line ends with CR LF");
    // A lone CR, a lone LF or a CR at the very end all fail here, because substr clips at the end
    // of the text and the pair cannot match.
    QV_FUZZ_CHECK(text.substr(end, 2) == "\r\n", "CR and LF come only as a line end");
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
  return lines;
}

// A fraction or whole part of the float form: how many significant digits it adds.
int Significant(std::string_view digits) {
  // Leading zeros do not count: "05" gives 1, "050" gives 2, and an empty or all-zero text gives
  // 0.
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? 0 : static_cast<int>(digits.size() - first);
}

// The float form of a character number: "12.5", ".05", "1200", "-3", "0", "1.234568E+07".
bool IsSingleForm(std::string_view s) {
  // Zero is accepted here because the tests below reject a leading 0; "-0" therefore fails.
  if (s == "0") return true;
  if (!s.empty() && s.front() == '-') s.remove_prefix(1);
  const std::size_t e = s.find('E');
  std::string_view mantissa = s.substr(0, e);
  const std::size_t point = mantissa.find('.');
  const std::string_view whole = mantissa.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : mantissa.substr(point + 1);
  if (!AllDigits(whole) || !AllDigits(fraction)) return false;
  if (point != std::string_view::npos && (fraction.empty() || fraction.back() == '0')) {
    return false;  // trailing zeros are dropped, and so is a point with nothing after it
  }
  if (e != std::string_view::npos) {
    const std::string_view exponent = s.substr(e + 1);
    // The exponent form needs one nonzero digit before the point, a signed exponent of at least
    // two digits and at most 7 digits in all: "1.234568E+07" has 1 + 6.
    return whole.size() == 1 && whole != "0" && exponent.size() >= 3 &&
           (exponent[0] == '+' || exponent[0] == '-') && AllDigits(exponent.substr(1)) &&
           1 + fraction.size() <= 7;
  }
  if (whole.empty() && fraction.empty()) return false;
  if (!whole.empty() && whole.front() == '0') return false;  // no zero before the point
  // Fixed form: at most 7 digits before the point, the last digit's power of ten at -7 or
  // more, and 7 significant digits in all.
  if (whole.size() > 7 || fraction.size() > 7) return false;
  // With a whole part, which cannot start with 0 here, every digit counts: "12.5" gives 3. Without
  // one, zeros after the point are skipped: ".05" gives 1.
  const int significant =
      whole.empty() ? Significant(fraction) : static_cast<int>(whole.size() + fraction.size());
  return significant <= 7 && significant > 0;
}

// One value line: 13 integers in their shortest form, separated by single commas.
std::array<std::int32_t, kValuesPerLine> ValueLine(std::string_view line) {
  std::array<std::int32_t, kValuesPerLine> values{};
  for (std::size_t i = 0; i < kValuesPerLine; ++i) {
    const std::size_t comma = line.find(',');
    // A comma must be missing after the last value and only there, so both a short and a long line
    // fail.
    QV_FUZZ_CHECK((comma == std::string_view::npos) == (i + 1 == kValuesPerLine),
                  "a value line holds 13 values", line);
    const std::string_view text = line.substr(0, comma);
    const std::string_view digits = text.substr(text.starts_with('-') ? 1 : 0);
    QV_FUZZ_CHECK(!digits.empty() && AllDigits(digits) &&
                      (digits == "0" || digits.front() != '0') && text != "-0",
                  "a value is a plain integer", text);
    // The digits may still be too large: 2147483648 passes the form check above but is out of
    // range here.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), values[i]);
    QV_FUZZ_CHECK(error == std::errc() && end == text.data() + text.size(), "a value fits 32 bits",
                  text);
    line.remove_prefix(comma == std::string_view::npos ? line.size() : comma + 1);
  }
  return values;
}

// An image block's header: its width in bits and its height in pixels.
struct BlockHeader {
  int width_field = 0, height = 0;
};

bool IsBlockOf(const Cell& cell, int pixels, int height) {
  return pixels == cell.block_width() && height == cell.block_height();
}

// Checks one record's image block buffer; returns its header.
BlockHeader CheckBlock(const ImageBlockBuffer& buffer, const ModeGeometry& geometry) {
  // Both header words are stored low byte first, so the bytes 34, 0 read as 34.
  BlockHeader cell{buffer[0] | buffer[1] << 8, buffer[2] | buffer[3] << 8};
  const int bits = geometry.bits_per_pixel;
  const int pixels = cell.width_field / bits;
  QV_FUZZ_CHECK(cell.width_field % bits == 0 && (IsBlockOf(kSmallCell, pixels, cell.height) ||
                                                 IsBlockOf(kLargeCell, pixels, cell.height)),
                "the block is one cell",
                std::to_string(cell.width_field) + "x" + std::to_string(cell.height));
  // Each plane's row is rounded up to whole bytes: 34 bits take 5.
  const std::size_t plane_row = (static_cast<std::size_t>(cell.width_field) + 7) / 8;
  const std::size_t pixel_row = plane_row * static_cast<std::size_t>(geometry.planes);
  const std::size_t block = 4 + pixel_row * static_cast<std::size_t>(cell.height);
  // This must hold before the loops below, which index the buffer up to the block's end.
  QV_FUZZ_CHECK(block <= buffer.size(), "a written block fits the buffer");
  for (std::size_t i = block; i < buffer.size(); ++i) {
    QV_FUZZ_CHECK(buffer[i] == 0, "the buffer is 0 after the block", std::to_string(i));
  }
  for (std::size_t i = 4; i < 4 + pixel_row; ++i) {
    QV_FUZZ_CHECK(buffer[i] == 0, "pixel row 0 is colour 0");
  }
  for (std::size_t row = 0; row < static_cast<std::size_t>(cell.height); ++row) {
    for (std::size_t plane = 0; plane < static_cast<std::size_t>(geometry.planes); ++plane) {
      const std::size_t at = 4 + row * pixel_row + plane * plane_row;
      // At 8 bits a pixel the first byte is the whole leftmost pixel; otherwise its top bit must
      // be clear in every plane.
      if (bits == 8) {
        QV_FUZZ_CHECK(buffer[at] == 0, "pixel column 0 is colour 0");
      } else {
        QV_FUZZ_CHECK((buffer[at] & 0x80) == 0, "pixel column 0 is colour 0");
        const int unused = static_cast<int>(plane_row * 8) - cell.width_field;
        // With 34 bits in 5 bytes, 6 bits are unused and the mask is 0x3F; with none unused the
        // mask is 0 and the check passes.
        QV_FUZZ_CHECK((buffer[at + plane_row - 1] & ((1 << unused) - 1)) == 0,
                      "the bits after the last pixel are 0");
      }
    }
  }
  return cell;
}

}  // namespace

void CheckSpriteFile(std::string_view sprites, const ModeGeometry& geometry) {
  const std::vector<std::string_view> lines = CrLfLines(sprites);
  // A file of the terminator alone is valid and gives zero records.
  QV_FUZZ_CHECK(!lines.empty() && lines.back() == std::to_string(kEndSentinel),
                "the file ends with the terminator line");
  QV_FUZZ_CHECK((lines.size() - 1) % kLinesPerRecord == 0, "14 lines a record",
                std::to_string(lines.size()));
  const std::size_t records = (lines.size() - 1) / kLinesPerRecord;
  // This also keeps a text mode geometry from reaching the division by bits per pixel in
  // CheckBlock.
  QV_FUZZ_CHECK(geometry.graphics || records == 0, "nothing is drawn in the text mode");
  BlockHeader first{};
  for (std::size_t r = 0; r < records; ++r) {
    const std::size_t base = r * kLinesPerRecord;
    QV_FUZZ_CHECK(IsSingleForm(lines[base]), "the character number is in its float form",
                  lines[base]);
    ImageBlockBuffer buffer{};
    for (std::size_t j = 0; j < kValueLines; ++j) {
      const auto values = ValueLine(lines[base + 1 + j]);
      for (std::size_t m = 0; m < kValuesPerLine; ++m) {
        // Going through unsigned keeps the bit pattern of negative values: -2 becomes the bytes FE
        // FF FF FF, lowest first.
        const auto v = static_cast<std::uint32_t>(values[m]);
        for (std::size_t b = 0; b < 4; ++b) {
          buffer[(j * kValuesPerLine + m) * 4 + b] = static_cast<std::uint8_t>(v >> (8 * b));
        }
      }
    }
    const BlockHeader cell = CheckBlock(buffer, geometry);
    // The first record sets the size that the later ones must match.
    if (r == 0) first = cell;
    QV_FUZZ_CHECK(cell.width_field == first.width_field && cell.height == first.height,
                  "one cell size for the whole run");
  }
}

}  // namespace qv::fuzzing
