#ifndef QV_VERIFIER_STORED_MANIFEST_SCANNER_H_
#define QV_VERIFIER_STORED_MANIFEST_SCANNER_H_

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// What a stored manifest in a linked program looks like: how many lines it has and how its
// first begins.
struct StoredManifestShape {
  std::size_t lines = 0;
  std::string first_head;
};

// The shape of `stored`, a stored manifest (by default this build's own).
StoredManifestShape ShapeOf(std::string_view stored);

// Whether `text` holds at `at` a stored manifest of `lines` lines: each of the stored width
// with a digit at its end and a comma in it, a "\n" after it, the last the end entry's.
bool IsStoredManifestAt(std::string_view text, std::size_t at, std::size_t lines);

// Every offset of `in` (a program file, read from its start in chunks with enough carried
// over that a manifest across two chunks is found once) at which a stored manifest of
// `shape` begins.
std::vector<std::int64_t> FindStoredManifests(std::istream& in, const StoredManifestShape& shape);

}  // namespace qv

#endif  // QV_VERIFIER_STORED_MANIFEST_SCANNER_H_
