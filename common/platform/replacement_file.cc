/*
 * Makes the names of temporary files and recognises them again: both functions build on the same
 * digit count and suffix, so a name made for a target is matched for it.
 */
#include "common/platform/replacement_file.h"

#include "common/runtime/ascii_case.h"

namespace qv {
namespace {

constexpr std::string_view kSuffix = ".new";
constexpr std::size_t kDigits = 8;

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (LowerAscii(c) >= 'a' && LowerAscii(c) <= 'f');
}

}  // namespace

std::string TemporaryNameFor(std::string_view target, std::uint64_t seed) {
  // splitmix64: seeds that differ in one bit give unrelated names.
  std::uint64_t z = seed + 0x9E3779B97F4A7C15u;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  z ^= z >> 31;
  std::string name(target);
  name += '.';
  // Takes the low 32 bits, lowest digit first: a value ending in 1a begins the name's digits with
  // a1.
  for (std::size_t i = 0; i < kDigits; ++i) name += "0123456789abcdef"[(z >> (4 * i)) & 0xF];
  name += kSuffix;
  return name;
}

bool IsTemporaryNameOf(std::string_view name, std::string_view target) {
  // The length is fixed, 5 + 1 + 8 + 4 = 18 for a.png, and checked first so that the indexing
  // below stays in range.
  if (name.size() != target.size() + 1 + kDigits + kSuffix.size()) return false;
  if (!StartsWithIgnoringAsciiCase(name, target) || name[target.size()] != '.') return false;
  const std::string_view digits = name.substr(target.size() + 1, kDigits);
  for (char c : digits) {
    if (!IsHexDigit(c)) return false;
  }
  return EqualIgnoringAsciiCase(name.substr(name.size() - kSuffix.size()), kSuffix);
}

}  // namespace qv
