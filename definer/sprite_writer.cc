#include "definer/sprite_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "common/platform/simd.h"
#include "definer/decimal_text.h"
#include "definer/single_format.h"

namespace qv {

namespace {

// "-2147483648" is the longest value.
constexpr std::size_t kMaxValueChars = 11;
constexpr std::size_t kMaxLineChars = kValuesPerLine * kMaxValueChars + (kValuesPerLine - 1) + 2;
constexpr std::size_t kMaxRecordChars = kMaxSingleChars + 2 + kValueLines * kMaxLineChars;

// All thirteen value lines with every value 0. The values after a block's last byte are 0,
// so a record ends in a piece of this text.
constexpr std::string_view kZeroLine = "0,0,0,0,0,0,0,0,0,0,0,0,0\r\n";
constexpr auto kZeroLines = [] {
  std::array<char, kZeroLine.size() * kValueLines> lines{};
  for (std::size_t i = 0; i < lines.size(); ++i) lines[i] = kZeroLine[i % kZeroLine.size()];
  return lines;
}();

// Where the run of zero values that ends the buffer begins. A small cell's block fills less
// than a quarter of the buffer, so the scan passes over some 500 zero bytes each record.
std::size_t ZerosFrom(std::span<const std::uint8_t, kImageBufferBytes> buffer) {
  std::size_t end = buffer.size();
  const auto word = [&buffer](std::size_t at) {
    std::uint64_t bits;
    std::memcpy(&bits, buffer.data() + at, sizeof bits);
    return bits;
  };
#if QV_SSE2
  // Sixty-four bytes at a time while they are all zero.
  for (; end >= 64; end -= 64) {
    const auto* const at = reinterpret_cast<const __m128i*>(buffer.data() + end - 64);
    const __m128i any =
        _mm_or_si128(_mm_or_si128(_mm_loadu_si128(at), _mm_loadu_si128(at + 1)),
                     _mm_or_si128(_mm_loadu_si128(at + 2), _mm_loadu_si128(at + 3)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xFFFF) break;
  }
#endif
  // Thirty-two bytes at a time while they are all zero, then eight, then byte by byte.
  for (; end >= 32; end -= 32) {
    if ((word(end - 32) | word(end - 24) | word(end - 16) | word(end - 8)) != 0) break;
  }
  for (; end >= 8; end -= 8) {
    if (word(end - 8) != 0) break;
  }
  while (end > 0 && buffer[end - 1] == 0) --end;
  return (end + 3) / 4;
}

std::int32_t ValueAt(std::span<const std::uint8_t, kImageBufferBytes> buffer, std::size_t k) {
  const std::size_t at = k * 4;
  std::uint32_t bits;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&bits, buffer.data() + at, sizeof bits);
  } else {
    bits = std::uint32_t{buffer[at]} | std::uint32_t{buffer[at + 1]} << 8 |
           std::uint32_t{buffer[at + 2]} << 16 | std::uint32_t{buffer[at + 3]} << 24;
  }
  return static_cast<std::int32_t>(bits);
}

// One whole value line from value k on, in straight-line code: no count of values or test
// of the line's end between them.
template <std::size_t... Column>
char* WriteValueLine(char* p, std::span<const std::uint8_t, kImageBufferBytes> buffer,
                     std::size_t k, std::index_sequence<Column...>) {
  ((p = WriteDecimal(p, ValueAt(buffer, k + Column)), *p++ = ','), ...);
  p = WriteDecimal(p, ValueAt(buffer, k + kValuesPerLine - 1));
  *p++ = '\r';
  *p++ = '\n';
  return p;
}

// The character number's line text. A whole number of at most seven digits (what engines
// write) is its decimal text in FormatSingle's form too, without the general rounding.
char* WriteCharacterNumber(char* out, float number) {
  if (number > -1e7f && number < 1e7f) {
    const auto whole = static_cast<std::int32_t>(number);
    if (static_cast<float>(whole) == number) return WriteDecimal(out, whole);
  }
  const std::string text = FormatSingle(number);
  return std::copy(text.begin(), text.end(), out);
}

}  // namespace

void write_shape_record(OutputFile& out, float character_number,
                        std::span<const std::uint8_t, kImageBufferBytes> buffer) {
  // WriteDecimal may write a few bytes past the text it gives.
  std::array<char, kMaxRecordChars + kDecimalRoom> text;
  char* p = WriteCharacterNumber(text.data(), character_number);
  *p++ = '\r';
  *p++ = '\n';
  const std::size_t zeros_from = ZerosFrom(buffer);
  // Whole lines, each straight through; then the values of a last line that the zeros end.
  std::size_t k = 0;
  for (; k + kValuesPerLine <= zeros_from; k += kValuesPerLine) {
    p = WriteValueLine(p, buffer, k, std::make_index_sequence<kValuesPerLine - 1>{});
  }
  for (; k < zeros_from; ++k) {
    p = WriteDecimal(p, ValueAt(buffer, k));
    *p++ = ',';
  }
  // Value k of a zero line starts at its character 2k.
  const std::size_t zeros_at =
      zeros_from / kValuesPerLine * kZeroLine.size() + zeros_from % kValuesPerLine * 2;
  p = std::copy(kZeroLines.begin() + static_cast<std::ptrdiff_t>(zeros_at), kZeroLines.end(), p);
  out.Write(std::string_view(text.data(), static_cast<std::size_t>(p - text.data())));
}

void write_terminator_line(OutputFile& out) { out.Write(std::to_string(kEndSentinel) + "\r\n"); }

}  // namespace qv
