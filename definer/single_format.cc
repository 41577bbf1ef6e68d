#include "definer/single_format.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace qv {

namespace {

constexpr int kSignificantDigits = 7;
constexpr std::uint32_t kEightDigits = 100'000'000;

// An unsigned integer of up to 256 bits, enough for a float's exact value times the power
// of ten that brings its first eight digits before the point.
class WideUnsigned {
 public:
  explicit WideUnsigned(std::uint32_t value) { limbs_[0] = value; }

  void MultiplyBy(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
  }
  void DivideBy(std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (std::size_t i = kLimbs; i-- > 0;) {
      const std::uint64_t part = remainder << 32 | limbs_[i];
      limbs_[i] = static_cast<std::uint32_t>(part / divisor);
      remainder = part % divisor;
    }
  }
  void ShiftLeft(int bits) {
    for (; bits > 0; bits -= 31) MultiplyBy(std::uint32_t{1} << std::min(bits, 31));
  }
  void ShiftRight(int bits) {
    for (; bits > 0; bits -= 31) DivideBy(std::uint32_t{1} << std::min(bits, 31));
  }
  // The value when it is below 2^64, which the callers make sure of.
  std::uint64_t Low() const { return std::uint64_t{limbs_[1]} << 32 | limbs_[0]; }

 private:
  static constexpr std::size_t kLimbs = 8;
  std::array<std::uint32_t, kLimbs> limbs_{};
};

// floor(mantissa x 2^binary x 10^decimal), exactly.
std::uint64_t ScaledFloor(std::uint32_t mantissa, int binary, int decimal) {
  WideUnsigned n(mantissa);
  n.ShiftLeft(binary);
  for (int i = 0; i < decimal; ++i) n.MultiplyBy(10);
  for (int i = 0; i > decimal; --i) n.DivideBy(10);
  // Flooring by 10 and then by 2 is flooring by their product.
  n.ShiftRight(-binary);
  return n.Low();
}

// Appends `digits` (a decimal number) to `text`.
void AppendNumber(std::string& text, std::uint64_t digits) {
  std::array<char, 24> chars;
  const auto result = std::to_chars(chars.data(), chars.data() + chars.size(), digits);
  text.append(chars.data(), result.ptr);
}

}  // namespace

LeadingDigits FirstEightDigits(float magnitude) {
  int binary = 0;
  const float fraction = std::frexp(magnitude, &binary);
  // magnitude = mantissa x 2^binary, exactly.
  const auto mantissa = static_cast<std::uint32_t>(std::ldexp(fraction, 24));
  binary -= 24;
  // The power of ten of the first digit, from a guess that is at most one off.
  int power = static_cast<int>(std::floor(std::log10(static_cast<double>(magnitude))));
  for (;;) {
    const std::uint64_t digits = ScaledFloor(mantissa, binary, 7 - power);
    if (digits >= kEightDigits) {
      ++power;
    } else if (digits < kEightDigits / 10) {
      --power;
    } else {
      return {static_cast<std::uint32_t>(digits), power};
    }
  }
}

std::string FormatSingle(float value) {
  if (std::isnan(value)) return "NaN";
  std::string text = std::signbit(value) && value != 0.0f ? "-" : "";
  if (std::isinf(value)) return text + "Inf";
  if (value == 0.0f) return "0";
  const float magnitude = std::fabs(value);

  // A whole number of up to seven digits is its own text.
  if (magnitude < 1e7f && magnitude == std::trunc(magnitude)) {
    AppendNumber(text, static_cast<std::uint64_t>(magnitude));
    return text;
  }

  const LeadingDigits leading = FirstEightDigits(magnitude);
  // The eighth digit alone decides whether the dropped part is a half or more.
  std::uint32_t kept = leading.digits / 10;
  int exponent = leading.power;
  if (leading.digits % 10 >= 5 && ++kept == kEightDigits / 10) {
    kept /= 10;
    ++exponent;
  }
  int count = kSignificantDigits;
  while (count > 1 && kept % 10 == 0) {
    kept /= 10;
    --count;
  }
  std::string digits;
  AppendNumber(digits, kept);
  const std::string_view all(digits);
  // The power of ten of the last kept digit, and the digits before the point.
  const int last_power = exponent - (count - 1);
  const int before_point = count + last_power;

  if (std::abs(last_power) > kSignificantDigits || before_point > kSignificantDigits) {
    text += all[0];
    if (count > 1) {
      text += '.';
      text += all.substr(1);
    }
    const int shown = before_point - 1;
    text += shown < 0 ? "E-" : "E+";
    if (std::abs(shown) < 10) text += '0';
    AppendNumber(text, static_cast<std::uint64_t>(std::abs(shown)));
  } else if (before_point >= 1) {
    if (before_point >= count) {
      text += all;
      text.append(static_cast<std::size_t>(before_point - count), '0');
    } else {
      text += all.substr(0, static_cast<std::size_t>(before_point));
      text += '.';
      text += all.substr(static_cast<std::size_t>(before_point));
    }
  } else {
    text += '.';
    text.append(static_cast<std::size_t>(-before_point), '0');
    text += all;
  }
  return text;
}

}  // namespace qv
