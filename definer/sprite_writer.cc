#include "definer/sprite_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstring>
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
constexpr std::size_t kValues = kValueLines * kValuesPerLine;

// All thirteen value lines with every value 0. The values after a block's last byte are 0,
// so a record ends in a piece of this text.
constexpr std::string_view kZeroLine = "0,0,0,0,0,0,0,0,0,0,0,0,0\r\n";
constexpr auto kZeroLines = [] {
  std::array<char, kZeroLine.size() * kValueLines> lines{};
  for (std::size_t i = 0; i < lines.size(); ++i) lines[i] = kZeroLine[i % kZeroLine.size()];
  return lines;
}();

constexpr std::array<std::uint32_t, 11> kPowersOfTen = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000, 0xFFFFFFFF};

// The eight decimal digits of `value` (below 10^8, leading zeros included) as characters,
// the first in the lowest byte. Each step splits every lane of the word at once: four and
// four digits, then two and two, then one and one, a division by 10^k done as a
// multiplication.
std::uint64_t EightDigits(std::uint32_t value) {
  const std::uint64_t fours = value / 10000 | std::uint64_t{value % 10000} << 32;
  const std::uint64_t hundreds = (fours * 10486 >> 20) & 0x0000007F0000007Full;
  const std::uint64_t twos = hundreds | (fours - hundreds * 100) << 16;
  const std::uint64_t tens = (twos * 103 >> 10) & 0x000F000F000F000Full;
  const std::uint64_t ones = tens | (twos - tens * 10) << 8;
  return ones | 0x3030303030303030ull;
}

// Writes `value` in decimal, "-" first when negative, without a branch on its length
// (lengths vary from value to value, which a branch would keep guessing wrong). `out` has
// room for 16 bytes more than the text.
char* WriteValue(char* out, std::int32_t value) {
  if constexpr (std::endian::native != std::endian::little) {
    return std::to_chars(out, out + 16, value).ptr;
  } else {
    *out = '-';
    out += value < 0;
    const std::uint32_t m =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    // The ninth and tenth digits, then eight more.
    const int high_count = (m >= 100000000) + (m >= 1000000000);
    // The number of digits from the number of bits (log10 2 is about 1233 / 4096), one too
    // few just below a power of ten.
    const int guess = (32 - std::countl_zero(m | 1)) * 1233 >> 12;
    const int count = guess + ((m | 1) >= kPowersOfTen[static_cast<std::size_t>(guess)]);
    // Stored straight from registers (a copy read back from memory would stall the store).
    const std::uint32_t high = m / 100'000'000;
    const auto high_chars = static_cast<std::uint16_t>(
        (('0' + high / 10) | ('0' + high % 10) << 8) >> (8 * (2 - high_count)));
    std::memcpy(out, &high_chars, sizeof high_chars);
    const std::uint64_t low = EightDigits(m % 100'000'000) >> (8 * (8 - count + high_count));
    std::memcpy(out + high_count, &low, sizeof low);
    return out + count;
  }
}

// Where the run of zero values that ends the buffer begins.
std::size_t ZerosFrom(std::span<const std::uint8_t, kImageBufferBytes> buffer) {
  std::size_t end = buffer.size();
  // Eight bytes at a time while they are all zero, then byte by byte.
  for (std::uint64_t word; end >= 8; end -= 8) {
    std::memcpy(&word, buffer.data() + end - 8, sizeof word);
    if (word != 0) break;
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

}  // namespace

void write_shape_record(OutputFile& out, float character_number,
                        std::span<const std::uint8_t, kImageBufferBytes> buffer) {
  // Room for the 16 bytes that WriteValue stores at once.
  std::array<char, kMaxRecordChars + 16> text;
  char* p = text.data();

  const std::string number = FormatSingle(character_number);
  p = std::copy(number.begin(), number.end(), p);
  *p++ = '\r';
  *p++ = '\n';
  const std::size_t zeros_from = ZerosFrom(buffer);
  for (std::size_t k = 0; k < zeros_from; ++k) {
    const std::int32_t value = ValueAt(buffer, k);
    p = WriteValue(p, value);
    if (k % kValuesPerLine == kValuesPerLine - 1) {
      *p++ = '\r';
      *p++ = '\n';
    } else {
      *p++ = ',';
    }
  }
  // Value k of a zero line starts at its character 2k.
  const std::size_t zeros_at =
      zeros_from / kValuesPerLine * kZeroLine.size() + zeros_from % kValuesPerLine * 2;
  p = std::copy(kZeroLines.begin() + static_cast<std::ptrdiff_t>(zeros_at), kZeroLines.end(), p);
  out.Write(std::string_view(text.data(), static_cast<std::size_t>(p - text.data())));
}

void write_terminator_line(OutputFile& out) { out.Write("99\r\n"); }

}  // namespace qv
