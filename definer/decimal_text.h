#ifndef QV_DEFINER_DECIMAL_TEXT_H_
#define QV_DEFINER_DECIMAL_TEXT_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qv {

// The sprite file's values are mostly of eight to eleven characters, and formatting them
// was the largest part of a record's cost: eight digits are made at once in one 64-bit
// word, and stored with one write.

// How many bytes from `out` on WriteDecimal may write (it returns before the last ones
// when the text is shorter).
inline constexpr std::size_t kDecimalRoom = 16;

namespace decimal_text_detail {

// The eight decimal digits of `value` (below 100,000,000, with leading zeros), as ASCII
// in a word whose lowest byte is the first digit. The number is halved twice into digit
// groups that sit side by side in the word, each division by a multiplication that is
// exact for the group's range. Each step puts the quotient q of a group by 10^n in the low part and
// the remainder r above it, shifted by s: q + (r << s) = (x << s) - q * ((10^n << s) - 1), one
// multiplication and one subtraction where the remainder's own would take more.
inline std::uint64_t EightDigits(std::uint32_t value) {
  // Four and four digits, the first four in the low half.
  const std::uint64_t high = value / 10000;
  std::uint64_t x = (std::uint64_t{value} << 32) - high * ((std::uint64_t{10000} << 32) - 1);
  // Two and two within each half: x / 100 is (x * 10486) >> 20 for x below 10,000.
  const std::uint64_t hundreds = ((x * 10486) >> 20) & 0x0000007F0000007Fu;
  x = (x << 16) - hundreds * ((100u << 16) - 1);
  // One and one within each quarter: x / 10 is (x * 103) >> 10 for x below 100.
  const std::uint64_t tens = ((x * 103) >> 10) & 0x000F000F000F000Fu;
  return (x << 8) - tens * ((10u << 8) - 1);
}

// Stores the eight characters of `text`, its lowest byte first.
inline void StoreEight(char* out, std::uint64_t text) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &text, sizeof text);
  } else {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(text >> (8 * i));
  }
}

// Writes the digits of `value` (1 to 99,999,999) without leading zeros; 8 bytes of room.
inline char* UpToEight(char* out, std::uint32_t value) {
  const std::uint64_t digits = EightDigits(value);
  // Leading zeros are the low zero bytes of the word; value > 0, so there are at most 7.
  const int zero_bits = std::countr_zero(digits) & ~7;
  StoreEight(out, (digits >> zero_bits) + 0x3030303030303030u);
  return out + 8 - zero_bits / 8;
}

// The first digits of a nine- or ten-digit value, 1 to 42: one digit and a NUL, or two.
inline constexpr auto kHighDigits = [] {
  std::array<std::array<char, 2>, 43> digits{};
  for (std::size_t high = 1; high < digits.size(); ++high) {
    digits[high] = high < 10 ? std::array<char, 2>{static_cast<char>('0' + high), '\0'}
                             : std::array<char, 2>{static_cast<char>('0' + high / 10),
                                                   static_cast<char>('0' + high % 10)};
  }
  return digits;
}();

}  // namespace decimal_text_detail

// Writes `value` in decimal, "-" before a negative one, no leading zeros ("0" for zero), at
// `out`, which must have kDecimalRoom bytes of room; returns the end of the text.
inline char* WriteDecimal(char* out, std::int32_t value) {
  using decimal_text_detail::EightDigits;
  using decimal_text_detail::UpToEight;
  std::uint32_t magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) {
    *out++ = '-';
    magnitude = 0u - magnitude;
  }
  if (magnitude < 10) {
    *out = static_cast<char>('0' + magnitude);
    return out + 1;
  }
  if (magnitude < 100000000) return UpToEight(out, magnitude);
  // Nine or ten digits: the first one or two (at most 42) from a table, stored as two bytes
  // without a branch (the eight digits that follow a single one cover its second), then eight.
  const std::uint32_t high = magnitude / 100000000;
  std::memcpy(out, decimal_text_detail::kHighDigits[high].data(), 2);
  out += high < 10 ? 1 : 2;
  decimal_text_detail::StoreEight(out,
                                  EightDigits(magnitude - high * 100000000) + 0x3030303030303030u);
  return out + 8;
}

}  // namespace qv

#endif  // QV_DEFINER_DECIMAL_TEXT_H_
