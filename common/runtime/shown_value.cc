/*
 * Escapes byte by byte, so 64 bytes grow to at most 256 characters before the dots.
 */
#include "common/runtime/shown_value.h"

namespace qv {

std::string ShownValue(std::string_view value) {
  std::string shown;
  for (const char c : value.substr(0, kShownBytes)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      shown += c;
    } else {
      shown += "\\x";
      // High half first: byte 0x1B becomes \x1b.
      shown += "0123456789abcdef"[byte >> 4];
      shown += "0123456789abcdef"[byte & 0xF];
    }
  }
  if (value.size() > kShownBytes) shown += "...";
  return shown;
}

}  // namespace qv
