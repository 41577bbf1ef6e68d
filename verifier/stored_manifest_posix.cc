// The stored manifest as the rows give it: the program files have no extension.

#include <array>
#include <iterator>

#include "verifier/distribution_manifest.h"
#include "verifier/distribution_manifest_rows.h"
#include "verifier/stored_digests.h"
#include "verifier/stored_manifest_line.h"

namespace qv {

inline constexpr std::size_t kRows = std::size(kManifestRows);
using StoredTables = std::array<char, kRows * kStoredLineBytes + (kRows - 1) * kDigestLineBytes>;

// The stored manifest and the digest table, one object and not a constant: the stamp
// rewrites these bytes in the linked program, so nothing may be folded at compile time, and
// no copy of them may stand in its debug information.
extern const StoredTables kStoredTables;
const StoredTables kStoredTables = StoredTablesText(kManifestRows, "");

extern const std::string_view kStoredManifest(kStoredTables.data(), kRows* kStoredLineBytes);
extern const std::string_view kStoredDigests(kStoredTables.data() + kStoredManifest.size(),
                                             kStoredTables.size() - kStoredManifest.size());

}  // namespace qv
