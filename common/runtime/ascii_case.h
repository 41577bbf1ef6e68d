/*
 * Folds and compares text byte by byte without regard to the locale; the comparisons rest on the
 * one-character fold and make no copies.
 */
#ifndef QV_COMMON_RUNTIME_ASCII_CASE_H_
#define QV_COMMON_RUNTIME_ASCII_CASE_H_

#include <string>
#include <string_view>

namespace qv {

// DOS names ignore case for ASCII letters only; nothing else changes.
inline char LowerAscii(char c) {
  // 'Q' is 'A' + 16 and becomes 'a' + 16, 'q'; a byte such as 0xC4 lies outside the range and
  // stays.
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

inline bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

inline bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         EqualIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace qv

#endif  // QV_COMMON_RUNTIME_ASCII_CASE_H_
