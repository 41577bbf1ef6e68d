#include "definer/single_format.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

namespace qv {

namespace {

constexpr int kSignificantDigits = 7;
// A float's exact decimal expansion has at most 112 significant digits.
constexpr int kExactPrecision = 120;

}  // namespace

std::string FormatSingle(float value) {
  if (std::isnan(value)) return "NaN";
  std::string text = std::signbit(value) && value != 0.0f ? "-" : "";
  if (std::isinf(value)) return text + "Inf";
  if (value == 0.0f) return "0";

  // "d.ddd...e+XX" holding every digit of the exact value.
  std::array<char, kExactPrecision + 16> exact;
  const auto [end, ec] = std::to_chars(exact.data(), exact.data() + exact.size(), std::fabs(value),
                                       std::chars_format::scientific, kExactPrecision);
  (void)ec;  // the array is large enough for every float
  const std::string_view chars(exact.data(), static_cast<std::size_t>(end - exact.data()));
  // The exponent is "e", a sign and digits; from_chars takes no "+".
  const std::size_t e_at = chars.find('e');
  int exponent = 0;
  std::from_chars(chars.data() + e_at + 2, chars.data() + chars.size(), exponent);
  if (chars[e_at + 1] == '-') exponent = -exponent;

  std::array<char, kSignificantDigits> digits;
  digits[0] = chars[0];
  for (int i = 1; i < kSignificantDigits; ++i) digits[i] = chars[static_cast<std::size_t>(i) + 1];
  // The first dropped digit alone decides whether the dropped part is a half or more.
  if (chars[kSignificantDigits + 1] >= '5') {
    int i = kSignificantDigits - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      digits[0] = '1';
      ++exponent;
    }
  }
  int count = kSignificantDigits;
  while (count > 1 && digits[count - 1] == '0') --count;
  const std::string_view kept(digits.data(), static_cast<std::size_t>(count));
  // The power of ten of the last kept digit, and the digits before the point.
  const int last_power = exponent - (count - 1);
  const int before_point = count + last_power;

  if (std::abs(last_power) > kSignificantDigits || before_point > kSignificantDigits) {
    text += kept[0];
    if (count > 1) {
      text += '.';
      text += kept.substr(1);
    }
    const int shown = before_point - 1;
    text += shown < 0 ? "E-" : "E+";
    if (std::abs(shown) < 10) text += '0';
    text += std::to_string(std::abs(shown));
  } else if (before_point >= 1) {
    if (before_point >= count) {
      text += kept;
      text.append(static_cast<std::size_t>(before_point - count), '0');
    } else {
      text += kept.substr(0, static_cast<std::size_t>(before_point));
      text += '.';
      text += kept.substr(static_cast<std::size_t>(before_point));
    }
  } else {
    text += '.';
    text.append(static_cast<std::size_t>(-before_point), '0');
    text += kept;
  }
  return text;
}

}  // namespace qv
