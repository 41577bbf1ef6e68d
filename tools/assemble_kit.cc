// Assembles the demonstration kit: the two programs, a marker file that is not yet
// verified, and for every other file of the distribution a stand-in of exactly the listed
// length whose first line says what it is.
//
//   assemble_kit KIT_DIR VERIFIER DEFINER

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/marker_file.h"
#include "tools/kit_files.h"
#include "verifier/distribution_manifest.h"
#include "verifier/stored_manifest_line.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: assemble_kit KIT_DIR VERIFIER DEFINER\n");
    return 2;
  }
  try {
    const fs::path kit = argv[1];
    fs::remove_all(kit);
    fs::create_directories(kit);
    qv::DistributionManifest manifest;
    for (auto entry = manifest.Next(); entry.name != qv::kEndEntryName; entry = manifest.Next()) {
      if (qv::IsProgramName(entry.name)) {
        // A program keeps its file's extension: the Windows kit lists qvverify.exe.
        const fs::path program = entry.name == qv::kVerifierName ? argv[2] : argv[3];
        fs::copy_file(program, kit / (entry.name + program.extension().string()));
        continue;
      }
      const fs::path target = kit / entry.name;
      if (entry.name == qv::kMarkerName) {
        qv::tools::WriteBytes(target, qv::tools::UnverifiedMarker());
      } else {
        qv::tools::WriteBytes(target,
                              qv::tools::StandIn(entry.name, static_cast<std::size_t>(entry.size)));
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "assemble_kit: %s\n", e.what());
    return 1;
  }
  return 0;
}
