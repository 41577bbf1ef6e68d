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

#include "verifier/distribution_manifest.h"
#include "verifier/stored_manifest_line.h"
#include "verifier/stored_manifest_scanner.h"

namespace {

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
  const qv::StoredManifestShape shape = qv::ShapeOf(qv::kStoredManifest);
  std::ifstream in(verifier, std::ios::binary);
  const auto offsets = qv::FindStoredManifests(in, shape);
  in.close();
  if (offsets.size() != 1) {
    return Fail(verifier.string() + ": found " + std::to_string(offsets.size()) +
                " stored manifests, expected 1");
  }

  std::fstream file(verifier, std::ios::binary | std::ios::in | std::ios::out);
  std::string stored(shape.lines * qv::kStoredLineBytes, '\0');
  file.seekg(offsets[0]);
  file.read(stored.data(), static_cast<std::streamsize>(stored.size()));
  std::string stamped;
  qv::DistributionManifest manifest(stored);
  for (std::size_t i = 0; i < shape.lines; ++i) {
    const std::string old_line = stored.substr(i * qv::kStoredLineBytes, qv::kStoredLineWidth);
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
    const auto line = qv::StoredLine(entry.name, *length);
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
