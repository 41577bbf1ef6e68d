// The stored manifest of a Windows build: the program files are qvverify.exe and qvdefine.exe.

#include <array>
#include <iterator>

#include "verifier/distribution_manifest.h"
#include "verifier/distribution_manifest_rows.h"
#include "verifier/stored_manifest_line.h"

namespace qv {

using StoredManifestBytes = std::array<char, std::size(kManifestRows) * kStoredLineBytes + 1>;

// An object of its own, not a constant: the stamp rewrites these bytes in the linked program,
// so nothing may be folded at compile time, and no copy of them may stand in its debug
// information.
extern const StoredManifestBytes kStoredManifestBytes;
const StoredManifestBytes kStoredManifestBytes =
    StoredManifestText(kManifestRows, kWindowsProgramSuffix);

extern const std::string_view kStoredManifest(kStoredManifestBytes.data(),
                                              kStoredManifestBytes.size() - 1);

}  // namespace qv
