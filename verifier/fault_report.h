#ifndef QV_VERIFIER_FAULT_REPORT_H_
#define QV_VERIFIER_FAULT_REPORT_H_

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/marker_file.h"
#include "common/platform/file_system.h"
#include "common/runtime/run_time_error.h"
#include "verifier/distribution_manifest.h"

namespace qv {

// The first failure that the missing-file trap caught in the verification walk.
struct WalkFailure {
  RunTimeError error;
  std::string_view step;  // what the walk was doing, e.g. "could not be opened"
  std::string entry;      // the file it was doing it with
};

// What qvverify tells on standard error once its screen is gone: which files of the
// manifest are at fault and why, and what became of the marker. The screen says only
// "missing" or "corrupted"; this says which file, and the system's own reason.
class FaultReport {
 public:
  // Looks at the files at fault, in manifest order: `stopped_at`, the entry that stopped
  // the walk, told by what is wrong with it now, or else by `cause`; then, looked at only
  // for the report, every file after it, walking `manifest` again from its first entry to
  // its end. Call it before the
  // marker write, which may create the marker: the report tells what the walk left.
  // Throws nothing but what the manifest throws.
  void LookAtTheFaults(FileSystem& files, DistributionManifest& manifest,
                       const ManifestEntry& stopped_at, const std::optional<WalkFailure>& cause);

  // Notes `name`, a file that passed the walk and is still open in it, when it has more
  // than one name or cannot be asked: the attribute command leaves such a hard link alone,
  // as nothing outside the kit may change through it. The walk asks the file it has open,
  // so that no second look by name is needed. Call it for each file as the walk passes it,
  // before LookAtTheFaults, so that the lines stay in manifest order.
  void LookAtTheLinks(std::string_view name, InputFile& file);

  // Writes the report to `diagnostics`, each line starting "qvverify: ": the lines on the
  // files at fault, or one line when the directory holds none of the kit's files, then
  // what the marker write failed to do, if anything. Nothing when all is well. `directory`
  // is the kit directory's name, told where the report speaks of it; empty when unknown.
  void Write(std::FILE* diagnostics, const MarkerWriteOutcome& marker,
             std::string_view directory) const;

 private:
  // Adds a file's line; `absent_kit_file` counts it among the kit's files found absent.
  void Note(std::string line, bool absent_kit_file);

  std::vector<std::string> lines_;  // the lines on the files at fault
  int absent_ = 0;                  // files of the manifest found absent, the marker aside
  bool marker_here_ = false;        // the marker was found, before the marker write
  bool none_of_the_kit_ = false;    // every file of the manifest absent, but the marker perhaps
};

}  // namespace qv

#endif  // QV_VERIFIER_FAULT_REPORT_H_
