// Assembles the demonstration kit: the two programs, a marker file that is not yet
// verified, and for every other file of the distribution a stand-in of exactly the listed
// length whose first line says what it is.
//
//   assemble_kit KIT_DIR VERIFIER DEFINER

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/marker_file.h"
#include "verifier/distribution_manifest.h"

namespace fs = std::filesystem;

namespace {

std::string StandIn(const std::string& name, std::size_t length) {
  const bool basic = name.size() > 4 && name.compare(name.size() - 4, 4, ".bas") == 0;
  const std::string comment = basic ? "' " : "";
  std::string text = comment + "This file stands in for the Quorva kit's real " + name +
                     ", which this demonstration kit does not ship.\r\n";
  const std::string filler = comment + "(filler that gives the stand-in the listed length)\r\n";
  while (text.size() < length) text += filler;
  text.resize(length);
  if (length >= 2) text.replace(length - 2, 2, "\r\n");
  return text;
}

// The marker as the kit ships it: a notice, the status byte "-" (not verified), zeros.
std::string Marker() {
  std::string bytes(static_cast<std::size_t>(qv::kMarkerLength), '\0');
  const std::string notice =
      "Quorva verification marker. Run qvverify in this directory to verify the kit; "
      "the byte at offset 1344 records the outcome.\r\n";
  bytes.replace(0, notice.size(), notice);
  bytes[static_cast<std::size_t>(qv::kStatusOffset)] = '-';
  return bytes;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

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
      if (entry.name == "qvverify" || entry.name == "qvdefine") {
        // A program keeps its file's extension: the Windows kit lists qvverify.exe.
        const fs::path program = entry.name == "qvverify" ? argv[2] : argv[3];
        fs::copy_file(program, kit / (entry.name + program.extension().string()));
        continue;
      }
      const fs::path target = kit / entry.name;
      if (entry.name == qv::kMarkerName) {
        WriteFile(target, Marker());
      } else {
        WriteFile(target, StandIn(entry.name, static_cast<std::size_t>(entry.size)));
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "assemble_kit: %s\n", e.what());
    return 1;
  }
  return 0;
}
