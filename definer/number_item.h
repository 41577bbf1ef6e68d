#ifndef QV_DEFINER_NUMBER_ITEM_H_
#define QV_DEFINER_NUMBER_ITEM_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace qv {

// A number item of qvchrdef.tmp taken apart, before it is rounded for its destination.
struct NumberItem {
  bool negative = false;
  bool integral = false;  // written with "&": `whole` holds the digits' value
  bool too_wide = false;  // integral digits beyond 32 bits
  std::uint64_t whole = 0;
  std::string digits;  // decimal: significant digits, the first not 0
  bool dropped_nonzero = false;
  std::int64_t scale = 0;  // decimal: the magnitude is digits x 10^scale

  // Adds decimal digit `c` before (`fraction` false) or after the point.
  void AddDigit(int c, bool fraction);
  // The integral form as QBasic types it: 16-bit when it fits, else 32-bit, then signed.
  std::int64_t IntegralValue() const;
};

// What a byte source hands back at its end.
inline constexpr int kEndOfItems = -1;

// Reads the text of a number from `in` (which has `int Peek()`, giving a byte or
// kEndOfItems, and `void Advance()`), starting at its first character: sign, digits,
// point, fraction and exponent, or "&H" / "&O" / "&" and digits. Stops at the first byte
// that does not belong to it, which it returns unconsumed. An item that does not begin
// with a number leaves `n` without digits (it reads 0).
template <class Bytes>
int ScanNumberItem(Bytes& in, NumberItem& n);

// `n` rounded to the nearest 32-bit float, ties to even, on its exact decimal value.
// Nothing when it rounds beyond the float range (6 "Overflow"); one too small for the
// smallest subnormal float gives 0.
std::optional<float> RoundToSingle(const NumberItem& n);

// `n` rounded to the nearest whole number, a half to the even neighbour. Nothing when
// the result is outside the signed 32-bit range (6 "Overflow").
std::optional<std::int32_t> RoundToLong(const NumberItem& n);

namespace number_item_detail {

// Exponent digits beyond this change nothing but overflow or underflow.
inline constexpr std::int64_t kExponentCap = 1'000'000'000'000'000;

inline bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// The value of `c` as a digit of `base` (8 or 16), or -1.
inline int DigitValue(int c, int base) {
  if (c >= '0' && c <= '7') return c - '0';
  if (base == 8) return -1;
  if (c == '8' || c == '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

inline bool IsExponentLetter(int c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

}  // namespace number_item_detail

template <class Bytes>
int ScanNumberItem(Bytes& in, NumberItem& n) {
  using namespace number_item_detail;
  int c = in.Peek();
  if (c == '+' || c == '-') {
    n.negative = c == '-';
    in.Advance();
    c = in.Peek();
  }
  if (c == '&') {
    n.integral = true;
    in.Advance();
    c = in.Peek();
    int base = 8;
    if (c == 'H' || c == 'h') {
      base = 16;
      in.Advance();
      c = in.Peek();
    } else if (c == 'O' || c == 'o') {
      in.Advance();
      c = in.Peek();
    }
    for (int d; (d = DigitValue(c, base)) >= 0; c = in.Peek()) {
      in.Advance();
      if (n.too_wide) continue;
      n.whole = n.whole * static_cast<unsigned>(base) + static_cast<unsigned>(d);
      if (n.whole > 0xFFFFFFFFu) n.too_wide = true;
    }
    return c;
  }
  bool any_digit = false;
  for (; IsDigit(c); c = in.Peek()) {
    any_digit = true;
    n.AddDigit(c, false);
    in.Advance();
  }
  if (c == '.') {
    in.Advance();
    for (c = in.Peek(); IsDigit(c); c = in.Peek()) {
      any_digit = true;
      n.AddDigit(c, true);
      in.Advance();
    }
  }
  if (any_digit && IsExponentLetter(c)) {
    in.Advance();
    c = in.Peek();
    bool negative_exponent = false;
    if (c == '+' || c == '-') {
      negative_exponent = c == '-';
      in.Advance();
      c = in.Peek();
    }
    std::int64_t exponent = 0;
    for (; IsDigit(c); c = in.Peek()) {
      if (exponent < kExponentCap) exponent = exponent * 10 + (c - '0');
      in.Advance();
    }
    n.scale += negative_exponent ? -exponent : exponent;
  }
  return c;
}

}  // namespace qv

#endif  // QV_DEFINER_NUMBER_ITEM_H_
