#include "common/marker_file.h"

#include <memory>
#include <optional>
#include <string>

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
  // A marker with another name (a hard link, perhaps to a file outside the kit) is not
  // written: nothing outside the kit's directory may change through it.
  step([&] {
    // Asked first rather than told by a failed open: only an absent marker is created.
    const std::optional<FileInfo> info = files.Stat(kMarkerName);
    if (info && info->links > 1) {
      throw RunTimeError(ErrorCode::kPermissionDenied,
                         std::string(kMarkerName) + " has " + std::to_string(info->links) +
                             " names (a hard link), so it is not written");
    }
    marker = files.OpenRandom(kMarkerName, /*create=*/!info);
    outcome.created = !info;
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
