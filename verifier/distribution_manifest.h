#ifndef QV_VERIFIER_DISTRIBUTION_MANIFEST_H_
#define QV_VERIFIER_DISTRIBUTION_MANIFEST_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// The stored form of the distribution manifest built into the verifier: one stored line
// (stored_manifest_line.h) and a "\n" per entry, ending in the end entry "end". The sizes
// are stamped into the shipped binary after linking, in place.
extern const std::string_view kStoredManifest;

// The name of the entry that ends each walk; compared exactly.
inline constexpr std::string_view kEndEntryName = "end";

struct ManifestEntry {
  std::string name;
  std::int32_t size = 0;
};

// Hands out the entries of a stored manifest one at a time, taking each line apart as it
// goes: blanks, tabs and line feeds before the name are skipped, then the line is taken
// apart by ParseStoredLine.
class DistributionManifest {
 public:
  explicit DistributionManifest(std::string_view stored = kStoredManifest) : stored_(stored) {}

  // The next entry in stored order. Throws RunTimeError 4 "Out of DATA" past the last line.
  ManifestEntry Next();

  // Makes the first entry the next one again.
  void Restart() { position_ = 0; }

 private:
  std::string_view stored_;
  std::size_t position_ = 0;
};

}  // namespace qv

#endif  // QV_VERIFIER_DISTRIBUTION_MANIFEST_H_
