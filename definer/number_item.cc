#include "definer/number_item.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace qv {

namespace {

// 800 significant digits plus the dropped-digit note decide the rounding of every value
// exactly: a midpoint between two adjacent floats or doubles has fewer digits.
constexpr std::size_t kMaxDigits = 800;

}  // namespace

void NumberItem::AddDigit(int c, bool fraction) {
  if (digits.empty() && c == '0') {
    if (fraction) --scale;
    return;
  }
  if (digits.size() < kMaxDigits) {
    digits.push_back(static_cast<char>(c));
    if (fraction) --scale;
    return;
  }
  if (c != '0') dropped_nonzero = true;
  if (!fraction) ++scale;
}

std::int64_t NumberItem::IntegralValue() const {
  auto v = static_cast<std::int64_t>(whole);
  if (v <= 0xFFFF) {
    if (v >= 0x8000) v -= 0x10000;
  } else if (v >= 0x80000000) {
    v -= std::int64_t{1} << 32;
  }
  return negative ? -v : v;
}

std::optional<float> RoundToSingle(const NumberItem& n) {
  if (n.integral) {
    if (n.too_wide) return std::nullopt;
    return static_cast<float>(n.IntegralValue());
  }
  if (n.digits.empty()) return 0.0f;
  // Far outside the float range there is nothing to round; this also keeps the exponent
  // handed to strtof small.
  const std::int64_t lead = n.scale + static_cast<std::int64_t>(n.digits.size()) - 1;
  if (lead > 39) return std::nullopt;
  if (lead < -47) return 0.0f;

  // Digits and an exponent only, no decimal point: strtof reads this alike in every locale.
  std::string text = n.digits;
  std::int64_t exponent = n.scale;
  if (n.dropped_nonzero) {
    text.push_back('1');
    --exponent;
  }
  text.push_back('e');
  text += std::to_string(exponent);
  const float magnitude = std::strtof(text.c_str(), nullptr);
  if (std::isinf(magnitude)) return std::nullopt;
  if (magnitude == 0.0f) return 0.0f;
  return n.negative ? -magnitude : magnitude;
}

std::optional<std::int32_t> RoundToLong(const NumberItem& n) {
  std::int64_t value = 0;
  if (n.integral) {
    if (n.too_wide) return std::nullopt;
    value = n.IntegralValue();
  } else if (!n.digits.empty()) {
    const auto length = static_cast<std::int64_t>(n.digits.size());
    const std::int64_t whole_digits = length + n.scale;
    // Eleven digits before the point are beyond 32 bits whatever they are.
    if (whole_digits > 10) return std::nullopt;
    for (std::int64_t i = 0; i < whole_digits; ++i) {
      value = value * 10 + (i < length ? n.digits[static_cast<std::size_t>(i)] - '0' : 0);
    }
    if (whole_digits >= 0 && whole_digits < length) {
      const auto first = static_cast<std::size_t>(whole_digits);
      const char half_digit = n.digits[first];
      bool up = half_digit > '5';
      if (half_digit == '5') {
        bool beyond_half = n.dropped_nonzero;
        for (std::size_t i = first + 1; i < n.digits.size() && !beyond_half; ++i) {
          beyond_half = n.digits[i] != '0';
        }
        up = beyond_half || value % 2 != 0;
      }
      if (up) ++value;
    }
    if (n.negative) value = -value;
  }
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace qv
