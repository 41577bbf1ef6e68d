// Regenerates the stored manifest from a directory that holds a real distribution: for
// every entry of the current manifest, in its order, the stored line with the length of
// that file in DIR (matched without regard to case), then the end entry.
//
//   manifest_rows DIR > verifier/distribution_manifest.txt

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/runtime/ascii_case.h"
#include "verifier/distribution_manifest.h"
#include "verifier/stored_manifest_line.h"

namespace fs = std::filesystem;

namespace {

// The file of DIR that `name` stands for, exact name first.
std::optional<fs::path> Find(const fs::path& dir, const std::string& name) {
  if (fs::is_regular_file(fs::symlink_status(dir / name))) return dir / name;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (qv::LowerAscii(entry.path().filename().string()) == name && entry.is_regular_file()) {
      return entry.path();
    }
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: manifest_rows DIR\n");
    return 2;
  }
  std::string out;
  qv::DistributionManifest manifest;
  for (auto entry = manifest.Next(); entry.name != qv::kEndEntryName; entry = manifest.Next()) {
    const auto file = Find(argv[1], entry.name);
    if (!file) {
      std::fprintf(stderr, "manifest_rows: %s: no such file in %s\n", entry.name.c_str(), argv[1]);
      return 1;
    }
    const auto line = qv::StoredLine(entry.name, static_cast<std::int64_t>(fs::file_size(*file)));
    if (!line) {
      std::fprintf(stderr, "manifest_rows: %s: too long for its size field\n", entry.name.c_str());
      return 1;
    }
    out += *line + "\n";
  }
  out += *qv::StoredLine(qv::kEndEntryName, 0) + "\n";
  std::fputs(out.c_str(), stdout);
  return 0;
}
