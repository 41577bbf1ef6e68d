/*
 * Searches the bytes of a linked program for the offsets where a stored manifest begins. ShapeOf
 * measures a known manifest, FindStoredManifests looks for its first head in input read by chunks,
 * and IsStoredManifestAt then checks the full run of lines at a candidate.
 */
#include "verifier/stored_manifest_scanner.h"

#include <algorithm>

#include "verifier/distribution_manifest.h"
#include "verifier/stored_manifest_line.h"

namespace qv {

StoredManifestShape ShapeOf(std::string_view stored) {
  StoredManifestShape shape;
  DistributionManifest manifest(stored);
  auto entry = manifest.Next();
  shape.first_head = StoredLineHead(entry.name);
  // Starting at 1 makes the count take in the end entry's own line: two file entries and the end
  // entry give 3.
  for (shape.lines = 1; entry.name != kEndEntryName; ++shape.lines) entry = manifest.Next();
  return shape;
}

bool IsStoredManifestAt(std::string_view text, std::size_t at, std::size_t lines) {
  if (lines == 0 || at + lines * kStoredLineBytes > text.size()) return false;
  for (std::size_t i = 0; i < lines; ++i) {
    const std::string_view line = text.substr(at + i * kStoredLineBytes, kStoredLineBytes);
    const char last = line[kStoredLineWidth - 1];
    if (line.back() != '\n' || last < '0' || last > '9') return false;
    if (line.substr(0, kStoredLineWidth).find(',') == std::string_view::npos) return false;
  }
  const std::string_view end = text.substr(at + (lines - 1) * kStoredLineBytes, kStoredLineWidth);
  return ParseStoredLine(end).name == kEndEntryName;
}

std::vector<std::int64_t> FindStoredManifests(std::istream& in, const StoredManifestShape& shape) {
  const std::size_t window = shape.lines * kStoredLineBytes;
  std::vector<std::int64_t> found;
  std::string text;
  std::vector<char> chunk(1 << 20);
  std::int64_t text_start = 0;  // offset of text[0] in the file
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const std::streamsize n = in.gcount();
    if (n <= 0) break;
    text.append(chunk.data(), static_cast<std::size_t>(n));
    const bool last = !in;
    for (std::size_t at = text.find(shape.first_head); at != std::string::npos;
         at = text.find(shape.first_head, at + 1)) {
      // The rest of this manifest may not have been read yet. The candidate starts within the last
      // window bytes, which the carry-over below keeps.
      if (!last && at + window > text.size()) break;  // decided next round
      const std::int64_t offset = text_start + static_cast<std::int64_t>(at);
      // The carry-over is longer than a window, so a manifest accepted in one round can turn up
      // again in the next, at the same file offset.
      if (IsStoredManifestAt(text, at, shape.lines) && (found.empty() || found.back() != offset)) {
        found.push_back(offset);
      }
    }
    const std::size_t keep = std::min(text.size(), window + shape.first_head.size());
    text_start += static_cast<std::int64_t>(text.size() - keep);
    text.erase(0, text.size() - keep);
  }
  return found;
}

}  // namespace qv
