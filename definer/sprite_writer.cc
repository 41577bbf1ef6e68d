#include "definer/sprite_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>

#include "definer/single_format.h"

namespace qv {

namespace {

constexpr std::size_t kValuesPerLine = 13;
constexpr std::size_t kValueLines = kImageBufferBytes / 4 / kValuesPerLine;
static_assert(kValueLines * kValuesPerLine * 4 == kImageBufferBytes);
// "-2147483648" is the longest value.
constexpr std::size_t kMaxValueChars = 11;
constexpr std::size_t kMaxLineChars = kValuesPerLine * kMaxValueChars + (kValuesPerLine - 1) + 2;
constexpr std::size_t kMaxRecordChars = kMaxSingleChars + 2 + kValueLines * kMaxLineChars;

}  // namespace

void write_shape_record(OutputFile& out, float character_number,
                        std::span<const std::uint8_t, kImageBufferBytes> buffer) {
  std::array<char, kMaxRecordChars> text;
  char* p = text.data();
  char* const last = text.data() + text.size();

  const std::string number = FormatSingle(character_number);
  p = std::copy(number.begin(), number.end(), p);
  *p++ = '\r';
  *p++ = '\n';
  for (std::size_t line = 0; line < kValueLines; ++line) {
    for (std::size_t m = 0; m < kValuesPerLine; ++m) {
      const std::size_t at = (line * kValuesPerLine + m) * 4;
      const std::uint32_t bits = std::uint32_t{buffer[at]} | std::uint32_t{buffer[at + 1]} << 8 |
                                 std::uint32_t{buffer[at + 2]} << 16 |
                                 std::uint32_t{buffer[at + 3]} << 24;
      p = std::to_chars(p, last, static_cast<std::int32_t>(bits)).ptr;
      *p++ = m + 1 < kValuesPerLine ? ',' : '\r';
    }
    *p++ = '\n';
  }
  out.Write(std::string_view(text.data(), static_cast<std::size_t>(p - text.data())));
}

void write_terminator_line(OutputFile& out) { out.Write("99\r\n"); }

}  // namespace qv
