// The stored manifest's parser on any text: it hands out entries until the text is used up,
// each entry as the stored form defines it, the same again after a restart, and an entry
// written back as a stored line reads back as itself.
//
// Input: the stored manifest text.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "common/runtime/run_time_error.h"
#include "fuzz/fuzz_check.h"
#include "verifier/distribution_manifest.h"
#include "verifier/stored_manifest_line.h"

namespace qv::fuzzing {
namespace {

std::string Describe(const ManifestEntry& entry) {
  return "[" + entry.name + "] " + std::to_string(entry.size);
}

// Every entry up to the end of the text, which ends in 4 "Out of DATA".
std::vector<ManifestEntry> Walk(DistributionManifest& manifest, std::size_t text_size) {
  std::vector<ManifestEntry> entries;
  for (;;) {
    // Each entry but the last consumes a line feed, so there are at most one more than
    // the text has bytes.
    QV_FUZZ_CHECK(entries.size() <= text_size, "the walk ends", std::to_string(entries.size()));
    try {
      entries.push_back(manifest.Next());
    } catch (const RunTimeError& error) {
      QV_FUZZ_CHECK(error.code() == ErrorCode::kOutOfData, "past the last line: 4 \"Out of DATA\"",
                    error.what());
      return entries;
    }
  }
}

}  // namespace
}  // namespace qv::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qv;
  using namespace qv::fuzzing;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  DistributionManifest manifest(text);
  const std::vector<ManifestEntry> entries = Walk(manifest, size);

  for (const ManifestEntry& entry : entries) {
    const std::string& name = entry.name;
    QV_FUZZ_CHECK(name.empty() || (name.front() != ' ' && name.front() != '\t' &&
                                   name.front() != '\n' && name.front() != '\r'),
                  "blanks, tabs and line ends before the name are skipped", Describe(entry));
    QV_FUZZ_CHECK(name.find(',') == std::string::npos && name.find('\n') == std::string::npos,
                  "the name runs up to the comma", Describe(entry));
    QV_FUZZ_CHECK(name.empty() || name.back() != ' ', "blanks at the end of the name are dropped",
                  Describe(entry));
    QV_FUZZ_CHECK(entry.size >= 0, "a size is a whole number", Describe(entry));

    // What the stamp tool writes, this parser reads back.
    if (const auto line = StoredLine(name, entry.size)) {
      DistributionManifest alone(*line);
      const ManifestEntry again = alone.Next();
      QV_FUZZ_CHECK(again.name == name && again.size == entry.size, "a stored line reads back",
                    Describe(entry) + " | " + Describe(again));
    }
  }

  manifest.Restart();
  const std::vector<ManifestEntry> replay = Walk(manifest, size);
  QV_FUZZ_CHECK(replay.size() == entries.size(), "a restart hands out the same entries");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    QV_FUZZ_CHECK(replay[i].name == entries[i].name && replay[i].size == entries[i].size,
                  "a restart hands out the same entries", Describe(entries[i]));
  }
  return 0;
}
