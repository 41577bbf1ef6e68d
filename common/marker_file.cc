#include "common/marker_file.h"

#include <memory>
#include <string>

#include "common/run_time_error.h"

namespace qv {

void WriteMarker(FileSystem& files, CommandInterpreter& commands, char status,
                 ResumeNextTrap& trap) {
  trap([&] { commands.Run("attrib -r " + std::string(kMarkerName)); });
  std::unique_ptr<RandomFile> marker;
  trap([&] { marker = files.OpenRandom(kMarkerName, /*create=*/true); });
  trap([&] {
    if (!marker) {
      throw RunTimeError(ErrorCode::kBadFileNameOrNumber, std::string(kMarkerName) + ": not open");
    }
    marker->WriteAt(kStatusOffset, std::string_view(&status, 1));
  });
  trap([&] {
    if (marker) marker->Close();
  });
}

char ReadMarker(FileSystem& files) {
  files.OpenInput(kMarkerName)->Close();
  auto marker = files.OpenRandom(kMarkerName, /*create=*/false);
  char status = ' ';
  if (marker->ReadAt(kStatusOffset, std::span<char>(&status, 1)) == 0) status = '\0';
  marker->Close();
  return status;
}

}  // namespace qv
