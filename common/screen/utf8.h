/*
 * Encodes one character code as one to three UTF-8 bytes, the lead byte first, then six bits in
 * each byte that follows.
 */
#ifndef QV_COMMON_SCREEN_UTF8_H_
#define QV_COMMON_SCREEN_UTF8_H_

#include <string>

namespace qv {

// Appends `code` (below 0x10000) to `out` in UTF-8.
inline void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    // For example, 0x2580 gives E2 96 80.
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace qv

#endif  // QV_COMMON_SCREEN_UTF8_H_
