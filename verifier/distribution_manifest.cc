/*
 * Walks the stored manifest one line per call, with position_ as the only state that moves, and
 * leaves the splitting of a line to ParseStoredLine.
 */
#include "verifier/distribution_manifest.h"

#include <algorithm>

#include "common/runtime/run_time_error.h"
#include "verifier/stored_manifest_line.h"

namespace qv {

ManifestEntry DistributionManifest::Next() {
  const std::size_t start = stored_.find_first_not_of(" \t\n\r", position_);
  if (start == std::string_view::npos) {
    position_ = stored_.size();
    throw RunTimeError(ErrorCode::kOutOfData, "distribution manifest");
  }
  // Without a closing "\n" find gives npos, and the line ends with the text.
  const std::size_t end = std::min(stored_.find('\n', start), stored_.size());
  // Rests on the "\n", which the next call skips as a blank.
  position_ = end;
  const StoredLineFields fields = ParseStoredLine(stored_.substr(start, end - start));
  return {std::string(fields.name), fields.size};
}

}  // namespace qv
