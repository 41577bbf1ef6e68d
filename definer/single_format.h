#ifndef QV_DEFINER_SINGLE_FORMAT_H_
#define QV_DEFINER_SINGLE_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv {

// The longest text FormatSingle gives, e.g. "-1.234568E+07".
inline constexpr std::size_t kMaxSingleChars = 13;

// The text form of a character number: `value` rounded to 7 significant digits on its
// exact binary value, a dropped part of one half or more rounding up, trailing zeros
// dropped. Written in fixed form ("12.5", ".05", "1200", "-3", "0") unless the power of
// ten of the last digit is beyond -7..7 or there are more than 7 digits before the point;
// then in exponent form ("1.234568E+07", "1E-08"), the exponent in at least two digits.
// -0 gives "0". Infinities give "Inf" and "-Inf", NaN gives "NaN"; the reader never
// yields them.
// The digits come from the float's exact value in integer arithmetic (the C++ libraries
// of some systems have no to_chars for floats), with a shortcut for whole numbers.
std::string FormatSingle(float value);

// The first eight significant digits of a positive finite `magnitude`'s exact value, not
// rounded, as a number from 10,000,000 to 99,999,999, and the power of ten of the first.
struct LeadingDigits {
  std::uint32_t digits;
  int power;
};
LeadingDigits FirstEightDigits(float magnitude);

}  // namespace qv

#endif  // QV_DEFINER_SINGLE_FORMAT_H_
