// Writes sizes into the stored manifest inside the verifier binary, in place. Every stored
// line has a fixed width with its size ending in the last column, so the binary keeps its
// length, and the length written for the verifier is its own.
//
//   stamp_manifest VERIFIER DEFINER [KIT_DIR]
//
// The rows named as VERIFIER's and DEFINER's files get their lengths. With KIT_DIR, every
// other row gets the length of the file of its name in KIT_DIR, so that the verifier knows
// the exact files of a kit.

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tools/stored_manifest_line.h"
#include "verifier/distribution_manifest.h"

namespace {

constexpr std::size_t kLine = qv::tools::kStoredLineWidth + 1;  // with its "\n"

// The number of lines of a stored manifest, and the head of its first, as this tool knows it.
struct Shape {
  std::size_t lines = 0;
  std::string first_head;
};

Shape ShapeOfManifest() {
  Shape shape;
  qv::DistributionManifest manifest;
  auto entry = manifest.Next();
  shape.first_head = qv::tools::StoredLineHead(entry.name);
  for (shape.lines = 1; entry.name != qv::kEndEntryName; ++shape.lines) entry = manifest.Next();
  return shape;
}

// Whether `text` holds at `at` a stored manifest of `lines` lines: each of the stored width
// with digits at its end and a "\n" after it, the last the end entry's.
bool IsStoredManifest(const std::string& text, std::size_t at, std::size_t lines) {
  if (at + lines * kLine > text.size()) return false;
  for (std::size_t i = 0; i < lines; ++i) {
    const char* line = text.data() + at + i * kLine;
    const char last = line[qv::tools::kStoredLineWidth - 1];
    if (line[kLine - 1] != '\n' || last < '0' || last > '9') return false;
    if (!std::memchr(line, ',', qv::tools::kStoredLineWidth)) return false;
  }
  const std::string_view end(text.data() + at + (lines - 1) * kLine, qv::tools::kStoredLineWidth);
  return qv::DistributionManifest(end).Next().name == qv::kEndEntryName;
}

// Every offset in `path` at which a stored manifest of `shape` begins, reading a chunk at a
// time with enough carried over that a manifest across two chunks is found once.
std::vector<std::streamoff> FindManifests(const std::string& path, const Shape& shape) {
  std::ifstream in(path, std::ios::binary);
  const std::size_t window = shape.lines * kLine;
  std::vector<std::streamoff> found;
  std::string text;
  std::vector<char> chunk(1 << 20);
  std::streamoff text_start = 0;  // file offset of text[0]
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const std::streamsize n = in.gcount();
    if (n <= 0) break;
    text.append(chunk.data(), static_cast<std::size_t>(n));
    const bool last = !in;
    for (std::size_t at = text.find(shape.first_head); at != std::string::npos;
         at = text.find(shape.first_head, at + 1)) {
      if (!last && at + window > text.size()) break;  // decided next round
      const std::streamoff offset = text_start + static_cast<std::streamoff>(at);
      if (IsStoredManifest(text, at, shape.lines) && (found.empty() || found.back() != offset)) {
        found.push_back(offset);
      }
    }
    const std::size_t keep = std::min(text.size(), window + shape.first_head.size());
    text_start += static_cast<std::streamoff>(text.size() - keep);
    text.erase(0, text.size() - keep);
  }
  return found;
}

std::optional<std::int64_t> LengthOf(const std::filesystem::path& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::int64_t>(st.st_size);
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "stamp_manifest: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: stamp_manifest VERIFIER DEFINER [KIT_DIR]\n");
    return 2;
  }
  const std::filesystem::path verifier = argv[1], definer = argv[2];
  const auto verifier_length = LengthOf(verifier), definer_length = LengthOf(definer);
  if (!verifier_length || !definer_length) {
    return Fail((verifier_length ? definer : verifier).string() + ": not a regular file (" +
                std::strerror(errno) + ")");
  }
  const Shape shape = ShapeOfManifest();
  const auto offsets = FindManifests(verifier, shape);
  if (offsets.size() != 1) {
    return Fail(verifier.string() + ": found " + std::to_string(offsets.size()) +
                " stored manifests, expected 1");
  }

  std::fstream file(verifier, std::ios::binary | std::ios::in | std::ios::out);
  std::string stored(shape.lines * kLine, '\0');
  file.seekg(offsets[0]);
  file.read(stored.data(), static_cast<std::streamsize>(stored.size()));
  std::string stamped;
  qv::DistributionManifest manifest(stored);
  for (std::size_t i = 0; i < shape.lines; ++i) {
    const std::string old_line = stored.substr(i * kLine, qv::tools::kStoredLineWidth);
    const qv::ManifestEntry entry = manifest.Next();
    std::optional<std::int64_t> length;
    if (entry.name == verifier.filename()) {
      length = verifier_length;
    } else if (entry.name == definer.filename()) {
      length = definer_length;
    } else if (argc == 4 && entry.name != qv::kEndEntryName) {
      length = LengthOf(std::filesystem::path(argv[3]) / entry.name);
      if (!length) return Fail(std::string(argv[3]) + "/" + entry.name + ": not a regular file");
    }
    if (!length) {
      stamped += old_line + "\n";
      continue;
    }
    const auto line = qv::tools::StoredLine(entry.name, *length);
    if (!line || line->compare(0, line->find(','), old_line, 0, old_line.find(',')) != 0) {
      return Fail(std::to_string(*length) + " bytes do not fit the stored line \"" + old_line +
                  "\"");
    }
    stamped += *line + "\n";
  }
  file.seekp(offsets[0]);
  file.write(stamped.data(), static_cast<std::streamsize>(stamped.size()));
  file.close();
  if (!file) return Fail("cannot write " + verifier.string());
  return LengthOf(verifier) == verifier_length ? 0 : Fail(verifier.string() + " changed length");
}
