// The distribution maker's work on the kit's own files (tools/make_distribution.sh):
//
//   distribution_source stage SOURCE_DIR KIT_DIR
//     Checks SOURCE_DIR against the manifest's names and copies its files into the new
//     directory KIT_DIR under those names, with the unverified marker beside them, and
//     prints every name of the kit in manifest order, a line each. When SOURCE_DIR does not
//     match, says what is wrong with each file and writes nothing.
//   distribution_source stand-ins DIR
//     Writes into DIR a stand-in of the manifest's length for every file that a source
//     directory holds, for the demonstration.

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/marker_file.h"
#include "tools/kit_files.h"
#include "tools/source_directory.h"
#include "verifier/distribution_manifest.h"

namespace fs = std::filesystem;

namespace {

int Stage(const fs::path& source, const fs::path& kit) {
  const qv::tools::SourceMatch match =
      qv::tools::MatchSourceDirectory(source, qv::DistributionManifest());
  for (const auto& problem : match.problems) std::fprintf(stderr, "%s\n", problem.c_str());
  if (!match.problems.empty()) return 1;
  if (!fs::create_directory(kit)) throw std::runtime_error(kit.string() + " exists already");
  for (const auto& file : match.files) {
    // The kit's length is that of the copy, which is what the rows are taken from.
    fs::copy_file(file.path, kit / file.name);
  }
  qv::tools::WriteBytes(kit / qv::kMarkerName, qv::tools::UnverifiedMarker());
  qv::DistributionManifest manifest;
  for (auto entry = manifest.Next(); entry.name != qv::kEndEntryName; entry = manifest.Next()) {
    std::printf("%s\n", entry.name.c_str());
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int StandIns(const fs::path& dir) {
  fs::create_directories(dir);
  qv::DistributionManifest manifest;
  for (auto entry = manifest.Next(); entry.name != qv::kEndEntryName; entry = manifest.Next()) {
    if (qv::tools::MadeByTheMaker(entry.name)) continue;
    qv::tools::WriteBytes(dir / entry.name,
                          qv::tools::StandIn(entry.name, static_cast<std::size_t>(entry.size)));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  try {
    if (command == "stage" && argc == 4) return Stage(argv[2], argv[3]);
    if (command == "stand-ins" && argc == 3) return StandIns(argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "distribution_source: %s\n", e.what());
    return 1;
  }
  std::fprintf(stderr,
               "usage: distribution_source stage SOURCE_DIR KIT_DIR\n"
               "       distribution_source stand-ins DIR\n");
  return 2;
}
