// Writes sizes and SHA-256 digests into the stored manifest and the digest table inside the
// verifier binary, in place. Every stored line has a fixed width, so the binary keeps its
// length, and the length written for the verifier is its own.
//
//   stamp_manifest VERIFIER DEFINER [KIT_DIR]
//
// The rows named as VERIFIER's and DEFINER's files get their lengths; DEFINER's digest is
// written afresh when the table holds digests already. With KIT_DIR, every other row gets
// the length of the file of its name in KIT_DIR, and every file but the verifier and the
// marker its digest, so that the verifier knows the exact files of a kit. The verifier's
// own digest cannot be in itself, and the marker's status byte changes with every run.

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/marker_file.h"
#include "common/platform/sha256.h"
#include "verifier/distribution_manifest.h"
#include "verifier/stored_digests.h"
#include "verifier/stored_manifest_line.h"
#include "verifier/stored_manifest_scanner.h"

namespace {

std::optional<std::int64_t> LengthOf(const std::filesystem::path& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::int64_t>(st.st_size);
}

// The SHA-256 of the file at `path`, read a chunk at a time; nothing when it cannot be read.
std::optional<std::string> DigestOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const auto sha = qv::NewSha256();
  std::vector<char> chunk(1 << 16);
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
    sha->Update(std::span<const char>(chunk.data(), static_cast<std::size_t>(in.gcount())));
  }
  if (in.bad()) return std::nullopt;
  return qv::HexDigest(sha->Finish());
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
  const qv::StoredManifestShape shape = qv::ShapeOf(qv::kStoredManifest);
  std::ifstream in(verifier, std::ios::binary);
  const auto offsets = qv::FindStoredManifests(in, shape);
  in.close();
  if (offsets.size() != 1) {
    return Fail(verifier.string() + ": found " + std::to_string(offsets.size()) +
                " stored manifests, expected 1");
  }

  const std::size_t files = shape.lines - 1;
  const std::size_t manifest_bytes = shape.lines * qv::kStoredLineBytes;
  std::fstream file(verifier, std::ios::binary | std::ios::in | std::ios::out);
  std::string stored(manifest_bytes + files * qv::kDigestLineBytes, '\0');
  file.seekg(offsets[0]);
  file.read(stored.data(), static_cast<std::streamsize>(stored.size()));
  if (!file || !qv::IsDigestTableAt(stored, manifest_bytes, files)) {
    return Fail(verifier.string() + ": no digest table after the stored manifest");
  }
  const std::string_view table = std::string_view(stored).substr(manifest_bytes);
  bool has_digests = false;
  for (std::size_t i = 0; i < files; ++i) has_digests |= qv::StoredDigestOf(i, table).has_value();

  std::string lines, digests;
  qv::DistributionManifest manifest(std::string_view(stored).substr(0, manifest_bytes));
  for (std::size_t i = 0; i < shape.lines; ++i) {
    const std::string old_line = stored.substr(i * qv::kStoredLineBytes, qv::kStoredLineWidth);
    const qv::ManifestEntry entry = manifest.Next();
    std::optional<std::int64_t> length;
    std::optional<std::string> digest = qv::StoredDigestOf(i, table);
    const std::filesystem::path kit_file =
        argc == 4 ? std::filesystem::path(argv[3]) / entry.name : std::filesystem::path();
    if (entry.name == verifier.filename()) {
      length = verifier_length;
      digest.reset();
    } else if (entry.name == definer.filename()) {
      length = definer_length;
      if (argc == 4 || has_digests) {
        digest = DigestOf(definer);
        if (!digest) return Fail(definer.string() + ": cannot be read");
      }
    } else if (argc == 4 && entry.name != qv::kEndEntryName) {
      length = LengthOf(kit_file);
      if (!length) return Fail(kit_file.string() + ": not a regular file");
      digest.reset();
      if (entry.name != qv::kMarkerName) {
        digest = DigestOf(kit_file);
        if (!digest) return Fail(kit_file.string() + ": cannot be read");
      }
    }
    if (i < files) digests += qv::DigestLine(digest) + "\n";
    if (!length) {
      lines += old_line + "\n";
      continue;
    }
    const auto line = qv::StoredLine(entry.name, *length);
    if (!line || line->compare(0, line->find(','), old_line, 0, old_line.find(',')) != 0) {
      return Fail(std::to_string(*length) + " bytes do not fit the stored line \"" + old_line +
                  "\"");
    }
    lines += *line + "\n";
  }
  file.seekp(offsets[0]);
  file.write(lines.data(), static_cast<std::streamsize>(lines.size()));
  file.write(digests.data(), static_cast<std::streamsize>(digests.size()));
  file.close();
  if (!file) return Fail("cannot write " + verifier.string());
  return LengthOf(verifier) == verifier_length ? 0 : Fail(verifier.string() + " changed length");
}
