/*
 * Turns one shape from rows of characters into a text record in three steps. draw_shape colours
 * pixels from column 1 and row 1, capture_cell packs them together with column 0 and row 0 into an
 * image block, and write_shape_record prints the block as signed 32-bit numbers below the
 * character number, which FormatSingle spells. The display and the buffer carry the data from step
 * to step, so the steps must run in that order.
 */
#include "tests/reference/reference_record_stages.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "common/runtime/run_time_error.h"

namespace qv::reference {

void draw_shape(Display& display, const RowTable& rows, int width, int height) {
  for (int y = 1; y <= height; ++y) {
    const std::string& row = rows[static_cast<std::size_t>(y)];
    for (int x = 1; x <= width; ++x) {
      const auto at = static_cast<std::size_t>(x - 1);
      // Past the end of a short row the pixel is still set to 0, so no earlier colour stays there.
      if (at >= row.size()) {
        display.SetPixel(x, y, 0);
        continue;
      }
      auto c = static_cast<unsigned char>(row[at]);
      if (c <= 32) {
        display.SetPixel(x, y, 0);
        continue;
      }
      // Either case works: 'c' becomes 'C' and gives colour 67 - 65 + 10 = 12. Other characters
      // above 32 set nothing and leave the pixel as it was.
      if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
      if (c >= '0' && c <= '9') display.SetPixel(x, y, c - '0');
      if (c >= 'A' && c <= 'F') display.SetPixel(x, y, c - 'A' + 10);
    }
  }
}

void capture_cell(const Display& display, int width, int height, ImageBlockBuffer& buffer) {
  const ModeGeometry& g = display.geometry();
  if (!g.graphics)
    throw RunTimeError(ErrorCode::kIllegalFunctionCall, "image capture in a text mode");
  const int w = width + 1, h = height + 1;
  // Rounded up to whole bytes: width 8 at one bit per pixel makes w 9, so each plane of a row
  // takes (9 + 7) / 8 = 2 bytes.
  const auto plane_row = static_cast<std::size_t>((w * g.bits_per_pixel + 7) / 8);
  const std::size_t size = 4 + static_cast<std::size_t>(h * g.planes) * plane_row;
  if (size > buffer.size()) {
    throw RunTimeError(ErrorCode::kIllegalFunctionCall,
                       "image block of " + std::to_string(size) + " bytes does not fit the " +
                           std::to_string(buffer.size()) + "-byte buffer");
  }
  // Plane bits are ORed in below, so old ones must go first. Bytes past size keep their former
  // contents.
  std::fill(buffer.begin() + 4, buffer.begin() + static_cast<std::ptrdiff_t>(size), 0);
  // The header holds the width in bits, not pixels, then the height in rows, both low byte first.
  const auto width_field = static_cast<unsigned>(w * g.bits_per_pixel);
  buffer[0] = static_cast<std::uint8_t>(width_field & 0xFF);
  buffer[1] = static_cast<std::uint8_t>(width_field >> 8);
  buffer[2] = static_cast<std::uint8_t>(h & 0xFF);
  buffer[3] = static_cast<std::uint8_t>(h >> 8);
  std::size_t at = 4;
  for (int y = 0; y < h; ++y) {
    for (int plane = 0; plane < g.planes; ++plane) {
      for (int x = 0; x < w; ++x) {
        const std::uint8_t pixel = display.Pixel(x, y);
        if (g.bits_per_pixel == 8) {
          buffer[at + static_cast<std::size_t>(x)] = pixel;
        } else if ((pixel >> plane) & 1) {
          buffer[at + static_cast<std::size_t>(x / 8)] |=
              static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
      }
      at += plane_row;
    }
  }
}

std::string FormatSingle(float value) {
  if (std::isnan(value)) return "NaN";
  std::string text = std::signbit(value) && value != 0.0f ? "-" : "";
  if (std::isinf(value)) return text + "Inf";
  if (value == 0.0f) return "0";

  // Every digit of the exact value: a float has at most 112 significant digits.
  std::array<char, 160> exact;
  const auto result = std::to_chars(exact.data(), exact.data() + exact.size(), std::fabs(value),
                                    std::chars_format::scientific, 120);
  const std::string_view chars(exact.data(), static_cast<std::size_t>(result.ptr - exact.data()));
  const std::size_t e_at = chars.find('e');
  int exponent = std::atoi(std::string(chars.substr(e_at + 1)).c_str());
  std::string digits = std::string(1, chars[0]) + std::string(chars.substr(2, 6));
  // 0.0001 is held as about 9.99999975E-05: seven nines and then a 7, so the carry runs off the
  // front and leaves 1000000 with exponent -4.
  if (chars[8] >= '5') {
    // Round up: carry through the nines.
    int i = 6;
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9')
      digits[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
      ++digits[static_cast<std::size_t>(i)];
    } else {
      digits = "1000000";
      ++exponent;
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int n = static_cast<int>(digits.size());
  const int e = exponent - (n - 1);  // the power of ten of the last digit
  // 1000000 stays plain, while 10000000 has n + e = 8 and gives 1E+07; 0.01234567 has e = -8 and
  // gives 1.234567E-02.
  if (std::abs(e) > 7 || n + e > 7) {
    text += digits.substr(0, 1);
    if (n > 1) text += "." + digits.substr(1);
    const int shown = n + e - 1;
    text += shown < 0 ? "E-" : "E+";
    if (std::abs(shown) < 10) text += "0";
    return text + std::to_string(std::abs(shown));
  }
  if (n + e >= 1) {
    if (e >= 0) return text + digits + std::string(static_cast<std::size_t>(e), '0');
    return text + digits.substr(0, static_cast<std::size_t>(n + e)) + "." +
           digits.substr(static_cast<std::size_t>(n + e));
  }
  // No zero stands before the point: 0.0001 has n = 1 and e = -4, so three zeros follow it, giving
  // .0001.
  return text + "." + std::string(static_cast<std::size_t>(-(n + e)), '0') + digits;
}

void write_shape_record(OutputFile& out, float character_number,
                        std::span<const std::uint8_t, kImageBufferBytes> buffer) {
  std::string text = FormatSingle(character_number) + "\r\n";
  for (std::size_t line = 0; line < kValueLines; ++line) {
    for (std::size_t m = 0; m < kValuesPerLine; ++m) {
      // Four bytes, low first, make one value: a header of 9, 0, 9, 0 gives 9 + 9 * 65536 =
      // 589833, and four bytes of 255 give -1.
      const std::size_t at = (line * kValuesPerLine + m) * 4;
      const std::uint32_t bits = std::uint32_t{buffer[at]} | std::uint32_t{buffer[at + 1]} << 8 |
                                 std::uint32_t{buffer[at + 2]} << 16 |
                                 std::uint32_t{buffer[at + 3]} << 24;
      text += std::to_string(static_cast<std::int32_t>(bits));
      text += m + 1 < kValuesPerLine ? "," : "\r\n";
    }
  }
  out.Write(text);
}

const RecordStages kRecordStages{draw_shape, capture_cell, write_shape_record};

}  // namespace qv::reference
