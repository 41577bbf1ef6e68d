#ifndef QV_VERIFIER_STORED_DIGESTS_H_
#define QV_VERIFIER_STORED_DIGESTS_H_

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "verifier/stored_manifest_line.h"

namespace qv {

// The digest table, stored right after the stored manifest in the same array, so that the
// stamp finds both at once: for each file entry, in the manifest's order, one line of 64
// characters and a "\n", holding the file's SHA-256 in lower-case hexadecimal digits, or
// 64 kNoDigest where the distribution carries none (the development build, the verifier
// itself and the marker, whose status byte changes with every run).
inline constexpr std::size_t kDigestLineWidth = 64;
inline constexpr std::size_t kDigestLineBytes = kDigestLineWidth + 1;
inline constexpr char kNoDigest = '-';

// This build's digest table.
extern const std::string_view kStoredDigests;

// The digest on `line` (without its "\n"): nothing when the line holds no digest.
std::optional<std::string> ParseDigestLine(std::string_view line);

// The line for `hex` (64 lower-case hexadecimal digits), or the line of no digest.
std::string DigestLine(const std::optional<std::string>& hex);

// Whether `text` holds at `at` a digest table of `lines` lines, each a digest or none.
bool IsDigestTableAt(std::string_view text, std::size_t at, std::size_t lines);

// The stored digest of the file entry at `index` (counted from 0 in the manifest's order)
// of `table`; nothing past its end or where it holds none.
std::optional<std::string> StoredDigestOf(std::size_t index,
                                          std::string_view table = kStoredDigests);

// The stored manifest made of `rows` (StoredManifestText) followed by a digest table that
// holds no digests, as one text without a NUL: what a build of the verifier carries.
template <std::size_t N>
consteval std::array<char, N * kStoredLineBytes + (N - 1) * kDigestLineBytes> StoredTablesText(
    const std::string_view (&rows)[N], std::string_view program_suffix) {
  const auto manifest = StoredManifestText(rows, program_suffix);
  std::array<char, N * kStoredLineBytes + (N - 1) * kDigestLineBytes> text{};
  std::size_t at = 0;
  for (; at < N * kStoredLineBytes; ++at) text[at] = manifest[at];
  for (std::size_t line = 0; line + 1 < N; ++line) {
    for (std::size_t i = 0; i < kDigestLineWidth; ++i) text[at++] = kNoDigest;
    text[at++] = '\n';
  }
  return text;
}

}  // namespace qv

#endif  // QV_VERIFIER_STORED_DIGESTS_H_
