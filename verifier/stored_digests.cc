/*
 * Reads and writes the digest table by position: its lines have one width, so an index gives the
 * offset directly. A line holds a digest or only marks, and any other fails the table check.
 */
#include "verifier/stored_digests.h"

namespace qv {
namespace {

bool IsHexDigest(std::string_view line) {
  if (line.size() != kDigestLineWidth) return false;
  for (const char c : line) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool IsNoDigest(std::string_view line) {
  return line.size() == kDigestLineWidth &&
         line.find_first_not_of(kNoDigest) == std::string_view::npos;
}

}  // namespace

std::optional<std::string> ParseDigestLine(std::string_view line) {
  if (!IsHexDigest(line)) return std::nullopt;
  return std::string(line);
}

std::string DigestLine(const std::optional<std::string>& hex) {
  // A malformed digest becomes the line of marks, which keeps the table's width.
  if (hex && IsHexDigest(*hex)) return *hex;
  return std::string(kDigestLineWidth, kNoDigest);
}

bool IsDigestTableAt(std::string_view text, std::size_t at, std::size_t lines) {
  // at is checked first because the subtraction would wrap, and dividing avoids a product that
  // could overflow. 129 bytes left hold 1 line, not 2.
  if (at > text.size() || (text.size() - at) / kDigestLineBytes < lines) return false;
  for (std::size_t i = 0; i < lines; ++i) {
    const std::string_view line = text.substr(at + i * kDigestLineBytes, kDigestLineBytes);
    const std::string_view digits = line.substr(0, kDigestLineWidth);
    if (line.back() != '\n' || !(IsHexDigest(digits) || IsNoDigest(digits))) return false;
  }
  return true;
}

std::optional<std::string> StoredDigestOf(std::size_t index, std::string_view table) {
  if (index >= table.size() / kDigestLineBytes) return std::nullopt;
  return ParseDigestLine(table.substr(index * kDigestLineBytes, kDigestLineWidth));
}

}  // namespace qv
