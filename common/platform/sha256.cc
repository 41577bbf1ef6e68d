/*
 * Spells a digest as hexadecimal text, each byte's high four bits first: 0xBA gives "ba".
 */
#include "common/platform/sha256.h"

namespace qv {

std::string HexDigest(const Sha256Digest& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(digest.size() * 2);
  for (const std::uint8_t byte : digest) {
    hex += kHex[byte >> 4];
    hex += kHex[byte & 0xF];
  }
  return hex;
}

}  // namespace qv
