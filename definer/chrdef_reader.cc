#include "definer/chrdef_reader.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <span>
#include <string>

namespace qv {

namespace {

// 800 significant digits plus the dropped-digit note decide the rounding of every value
// exactly: a midpoint between two adjacent floats or doubles has fewer digits.
constexpr std::size_t kMaxDigits = 800;
// Exponent digits beyond this change nothing but overflow or underflow.
constexpr std::int64_t kExponentCap = 1'000'000'000'000'000;
constexpr char kCtrlZ = 26;

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// The value of `c` as a digit of `base` (8 or 16), or -1.
int DigitValue(int c, int base) {
  if (c >= '0' && c <= '7') return c - '0';
  if (base == 8) return -1;
  if (c == '8' || c == '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsExponentLetter(int c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

// The bytes that end a run of bytes which no longer matter to an item (once its head is
// full): what can end the item, and the bytes Peek treats specially.
using StopSet = std::array<bool, 256>;
constexpr StopSet MakeStops(std::string_view bytes) {
  StopSet stops{};
  for (char c : bytes) stops[static_cast<unsigned char>(c)] = true;
  stops[0] = stops[static_cast<unsigned char>(kCtrlZ)] = true;
  return stops;
}
constexpr StopSet kUnquotedStops = MakeStops(",\r\n");
constexpr StopSet kQuotedStops = MakeStops("\"");

}  // namespace

// An item's number before it is rounded for its destination.
struct ChrDefReader::Number {
  bool negative = false;
  bool integral = false;  // written with "&": `whole` holds the digits' value
  bool too_wide = false;  // integral digits beyond 32 bits
  std::uint64_t whole = 0;
  std::string digits;  // decimal: significant digits, the first not 0
  bool dropped_nonzero = false;
  std::int64_t scale = 0;  // decimal: the magnitude is digits x 10^scale

  void AddDigit(int c, bool fraction) {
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

  // The integral form as QBasic types it: 16-bit when it fits, else 32-bit, then signed.
  std::int64_t IntegralValue() const {
    auto v = static_cast<std::int64_t>(whole);
    if (v <= 0xFFFF) {
      if (v >= 0x8000) v -= 0x10000;
    } else if (v >= 0x80000000) {
      v -= std::int64_t{1} << 32;
    }
    return negative ? -v : v;
  }
};

ChrDefReader::ChrDefReader(InputFile& file) : file_(file), buffer_(kBufferBytes) {}

void ChrDefReader::SkipUntil(const std::array<bool, 256>& stops) {
  for (;;) {
    if (pos_ == end_ && !Refill()) return;
    const char* const begin = buffer_.data() + pos_;
    const char* const end = buffer_.data() + end_;
    const char* at = begin;
    std::int64_t line_feeds = 0;
    while (at < end && !stops[static_cast<unsigned char>(*at)]) {
      line_feeds += *at == '\n';
      ++at;
    }
    lf_count_ += line_feeds;
    pos_ += static_cast<std::size_t>(at - begin);
    offset_ += at - begin;
    if (at < end) return;
  }
}

bool ChrDefReader::Refill() {
  if (at_end_) return false;
  pos_ = 0;
  end_ = file_.Read(std::span<char>(buffer_));
  if (end_ == 0) at_end_ = true;
  return end_ != 0;
}

int ChrDefReader::Peek() {
  for (;;) {
    if (pos_ == end_ && !Refill()) return kEnd;
    const char c = buffer_[pos_];
    if (c == '\0') {
      ++pos_;
      ++offset_;
      continue;
    }
    if (c == kCtrlZ) {
      // Nothing after Ctrl-Z is ever read.
      at_end_ = true;
      pos_ = end_ = 0;
      return kEnd;
    }
    return static_cast<unsigned char>(c);
  }
}

void ChrDefReader::Advance() {
  if (buffer_[pos_] == '\n') ++lf_count_;
  ++pos_;
  ++offset_;
}

void ChrDefReader::SkipBlanks() {
  while (Peek() == ' ') Advance();
}

void ChrDefReader::ConsumeCrLf() {
  Advance();
  if (Peek() == '\n') Advance();
}

void ChrDefReader::EndItemAfterValue() {
  SkipBlanks();
  const int c = Peek();
  if (c == ',') {
    Advance();
  } else if (c == '\r') {
    ConsumeCrLf();
  }
}

void ChrDefReader::Fail(ErrorCode code, std::int64_t item) const {
  throw RunTimeError(code, "line " + std::to_string(line()) + ", item " + std::to_string(item));
}

ChrDefReader::Number ChrDefReader::ReadNumberItem() {
  int c = Peek();
  while (c == ' ' || c == '\t' || c == '\n') {
    Advance();
    c = Peek();
  }
  if (c == kEnd) Fail(ErrorCode::kInputPastEndOfFile, items_begun_ + 1);
  ++items_begun_;

  Number n;
  if (c == '+' || c == '-') {
    n.negative = c == '-';
    Advance();
    c = Peek();
  }
  if (c == '&') {
    n.integral = true;
    Advance();
    c = Peek();
    int base = 8;
    if (c == 'H' || c == 'h') {
      base = 16;
      Advance();
      c = Peek();
    } else if (c == 'O' || c == 'o') {
      Advance();
      c = Peek();
    }
    for (int d; (d = DigitValue(c, base)) >= 0; c = Peek()) {
      Advance();
      if (n.too_wide) continue;
      n.whole = n.whole * static_cast<unsigned>(base) + static_cast<unsigned>(d);
      if (n.whole > 0xFFFFFFFFu) n.too_wide = true;
    }
  } else {
    bool any_digit = false;
    for (; IsDigit(c); c = Peek()) {
      any_digit = true;
      n.AddDigit(c, false);
      Advance();
    }
    if (c == '.') {
      Advance();
      for (c = Peek(); IsDigit(c); c = Peek()) {
        any_digit = true;
        n.AddDigit(c, true);
        Advance();
      }
    }
    if (any_digit && IsExponentLetter(c)) {
      Advance();
      c = Peek();
      bool negative_exponent = false;
      if (c == '+' || c == '-') {
        negative_exponent = c == '-';
        Advance();
        c = Peek();
      }
      std::int64_t exponent = 0;
      for (; IsDigit(c); c = Peek()) {
        if (exponent < kExponentCap) exponent = exponent * 10 + (c - '0');
        Advance();
      }
      n.scale += negative_exponent ? -exponent : exponent;
    }
  }
  // Whatever follows the number within the item is ignored.
  while (c != kEnd && c != ' ' && c != ',' && c != '\r') {
    Advance();
    c = Peek();
  }
  EndItemAfterValue();
  return n;
}

float ChrDefReader::ReadSingle() {
  const Number n = ReadNumberItem();
  if (n.integral) {
    if (n.too_wide) Fail(ErrorCode::kOverflow, items_begun_);
    return static_cast<float>(n.IntegralValue());
  }
  if (n.digits.empty()) return 0.0f;
  // Far outside the float range there is nothing to round; this also keeps the exponent
  // handed to strtof small.
  const std::int64_t lead = n.scale + static_cast<std::int64_t>(n.digits.size()) - 1;
  if (lead > 39) Fail(ErrorCode::kOverflow, items_begun_);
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
  if (std::isinf(magnitude)) Fail(ErrorCode::kOverflow, items_begun_);
  if (magnitude == 0.0f) return 0.0f;
  return n.negative ? -magnitude : magnitude;
}

std::int32_t ChrDefReader::ReadLong() {
  const Number n = ReadNumberItem();
  std::int64_t value = 0;
  if (n.integral) {
    if (n.too_wide) Fail(ErrorCode::kOverflow, items_begun_);
    value = n.IntegralValue();
  } else if (!n.digits.empty()) {
    const auto length = static_cast<std::int64_t>(n.digits.size());
    const std::int64_t whole_digits = length + n.scale;
    // Eleven digits before the point are beyond 32 bits whatever they are.
    if (whole_digits > 10) Fail(ErrorCode::kOverflow, items_begun_);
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
    Fail(ErrorCode::kOverflow, items_begun_);
  }
  return static_cast<std::int32_t>(value);
}

RowString ChrDefReader::ReadString(std::size_t keep) {
  RowString row;
  row.empty = !ReadString(keep, row.head);
  return row;
}

bool ChrDefReader::ReadString(std::size_t keep, std::string& head) {
  SkipBlanks();
  int c = Peek();
  if (c == kEnd) Fail(ErrorCode::kInputPastEndOfFile, items_begun_ + 1);
  ++items_begun_;

  head.clear();
  bool empty = true;
  if (c == '"') {
    Advance();
    while ((c = Peek()) != kEnd) {
      if (!empty && head.size() >= keep) {
        // The rest of a long row cannot change what is kept: skip it a buffer at a time.
        SkipUntil(kQuotedStops);
        if ((c = Peek()) == kEnd) break;
      }
      Advance();
      if (c == '"') {
        EndItemAfterValue();
        break;
      }
      empty = false;
      if (head.size() < keep) head.push_back(static_cast<char>(c));
    }
    return !empty;
  }

  // Blanks after the value has begun are only counted: they are kept when a later
  // character follows them and dropped as trailing blanks otherwise. The count stops where
  // they could no longer reach the head.
  std::size_t pending_blanks = 0;
  while ((c = Peek()) != kEnd) {
    if (!empty && head.size() >= keep) {
      SkipUntil(kUnquotedStops);
      if ((c = Peek()) == kEnd) break;
    }
    Advance();
    if (c == ',') break;
    if (c == '\r') {
      if (Peek() == '\n') Advance();
      break;
    }
    if (c == '\n') {
      if (Peek() == '\r') Advance();
      continue;
    }
    if (empty) {
      if (c == ' ' || c == '\t') continue;
      empty = false;
    } else if (c == ' ') {
      if (head.size() + pending_blanks < keep) ++pending_blanks;
      continue;
    }
    head.append(pending_blanks, ' ');
    pending_blanks = 0;
    if (head.size() < keep) head.push_back(static_cast<char>(c));
  }
  return !empty;
}

}  // namespace qv
