#include "common/marker_file.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "common/runtime/run_time_error.h"

namespace qv {

MarkerWriteOutcome WriteMarker(FileSystem& files, CommandInterpreter& commands, char status,
                               ResumeNextTrap& trap) {
  MarkerWriteOutcome outcome;
  // One step of the write under the trap; its first failure is kept for the report.
  auto step = [&](auto&& operation) {
    trap([&] {
      try {
        operation();
      } catch (const RunTimeError& error) {
        if (!outcome.failure) outcome.failure = error;
        throw;
      }
    });
  };
  trap([&] { commands.Run("attrib -r " + std::string(kMarkerName)); });
  std::unique_ptr<RandomFile> marker;
  step([&] {
    // Asked first rather than told by a failed open: only an absent marker is created.
    const bool present = files.Stat(kMarkerName).has_value();
    std::unique_ptr<RandomFile> opened = files.OpenRandom(kMarkerName, /*create=*/!present);
    outcome.created = !present;
    // A marker with another name (a hard link, perhaps to a file outside the kit) is not
    // written: nothing outside the kit's directory may change through it. The open file is
    // asked, so that a link put under the name after a look by name cannot slip through;
    // one whose names cannot be told is not written either.
    if (const std::int64_t links = opened->Links(); links > 1) {
      throw RunTimeError(ErrorCode::kPermissionDenied,
                         std::string(kMarkerName) + " has " + std::to_string(links) +
                             " names (a hard link), so it is not written");
    }
    marker = std::move(opened);
  });
  bool stored = false;
  step([&] {
    if (!marker) {
      throw RunTimeError(ErrorCode::kBadFileNameOrNumber, std::string(kMarkerName) + ": not open");
    }
    marker->WriteAt(kStatusOffset, std::string_view(&status, 1));
    stored = true;
  });
  step([&] {
    if (!marker) return;
    marker->Close();
    outcome.written = stored;
  });
  if (outcome.created && !outcome.written) {
    marker.reset();  // closed above, even when the close failed
    trap([&] {
      files.Delete(kMarkerName);
      outcome.removed = true;
    });
  }
  return outcome;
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
