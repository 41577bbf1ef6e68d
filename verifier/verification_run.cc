#include "verifier/verification_run.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/runtime/error_trap.h"
#include "common/program/fatal_error_report.h"
#include "common/marker_file.h"
#include "common/runtime/run_time_error.h"

namespace qv {
namespace {

constexpr std::int64_t kBackgroundColour = 1318430;  // red 30, green 30, blue 20

enum class FileStatus { kNone, kMissing, kWrongLength };

std::string AttribCommand(std::string_view name) { return "attrib +r " + std::string(name); }

// What a look at a file of the manifest found: the report's line for a file at fault, and
// whether it is absent.
struct Fault {
  std::string line;
  bool absent = false;
};

// Nothing when the file, looked at again, turns out to be sound.
std::optional<Fault> FaultOf(FileSystem& files, const ManifestEntry& entry) {
  std::optional<FileInfo> info;
  try {
    info = files.Stat(entry.name);
  } catch (const RunTimeError& error) {
    return Fault{entry.name + ": cannot be looked at (" + error.what() + ")"};
  }
  if (!info) return Fault{entry.name + ": missing", true};
  if (!info->regular) return Fault{entry.name + ": not a regular file"};
  if (info->length != entry.size) {
    return Fault{entry.name + ": " + std::to_string(info->length) + " bytes, the manifest gives " +
                 std::to_string(entry.size)};
  }
  return std::nullopt;
}

class VerificationRun {
 public:
  VerificationRun(VerifierPlatform& platform, DistributionManifest& manifest)
      : p_(platform), display_(platform.console.display()), manifest_(manifest) {}

  int Run() {
    try {
      p_.console.SetMode(ScreenMode::kSixteenColour);
      display_.SetPaletteColour(0, kBackgroundColour);
    } catch (const RunTimeError& error) {
      p_.console.End();
      ReportFatalError(p_.report_screen, p_.diagnostics, p_.console.keyboard(), "QVVERIFY",
                       "verifier/screen set-up", error);
      return kFatalErrorExitStatus;
    }

    // The start-up trap: until the first open, a failure is passed over.
    trap_.Install([](const RunTimeError&) {});
    WriteHeader();
    const bool all_passed = VerificationWalk();
    step_ = {};  // later failures are the marker's, told on their own
    if (all_passed) {
      MarkingWalk();
      WriteSuccessTexts();
    } else {
      WriteFailureTexts();
    }
    p_.console.Present(true);
    // Looked at before the marker write, which may create the marker: the report tells what
    // the walk left, not what the write made of it.
    if (!all_passed) LookAtTheFaults();
    const MarkerWriteOutcome marker =
        WriteMarker(p_.files, p_.commands, all_passed ? kVerified : kFailed, trap_);
    p_.console.WaitForKey();
    p_.console.End();
    ReportFaults(marker);
    return 0;
  }

 private:
  void At(int row, int column, std::string_view text) {
    trap_([&] { display_.Locate(row, column); });
    Print(text);
  }
  void Print(std::string_view text) {
    trap_([&] { display_.Print(text); });
  }

  void WriteHeader() {
    trap_([&] { display_.Clear(); });
    At(2, 26, "Quorva File Verification");
    At(3, 26, "---------------------------");
    At(6, 1, " VERIFYING FILES. Please wait ");
  }

  // Returns whether the walk reached the end entry with every file passed.
  bool VerificationWalk() {
    int progress_column = 31;
    for (;;) {
      ManifestEntry entry = manifest_.Next();
      if (entry.name == kEndEntryName) return true;

      // The missing-file trap, from the first open to the end of the run.
      trap_.Install([this](const RunTimeError& error) {
        status_ = FileStatus::kMissing;
        if (!cause_ && !step_.empty()) cause_ = Cause{error, step_, walk_entry_};
      });
      std::unique_ptr<InputFile> file;
      walk_entry_ = entry.name;
      step_ = "could not be opened";
      trap_([&] { file = p_.files.OpenInput(entry.name); });
      step_ = "its length could not be obtained";
      trap_([&] {
        if (status_ != FileStatus::kMissing && file->Length() != entry.size) {
          status_ = FileStatus::kWrongLength;
        }
      });
      trap_([&] {
        if (file) file->Close();
      });
      if (status_ != FileStatus::kNone) {
        stopped_at_ = entry;
        return false;
      }
      step_ = "could not be made read-only: the attribute command did not start";
      trap_([&] { p_.commands.Run(AttribCommand(entry.name)); });
      At(6, progress_column, ".");
      ++progress_column;
      p_.console.Present();
    }
  }

  void MarkingWalk() {
    int progress_column = 31;
    manifest_.Restart();
    for (;;) {
      ManifestEntry entry = manifest_.Next();
      if (entry.name == kEndEntryName) return;
      At(7, progress_column, ".");
      ++progress_column;
      trap_([&] { p_.commands.Run(AttribCommand(entry.name)); });
    }
  }

  void WriteSuccessTexts() {
    At(17, 5, std::string(32, ' '));
    Print("            FILES OK.   VERIFICATION COMPLETE ");
    Print(" ");
    Print(" IMPORTANT. To start Quorva, make sure that your DOS Prompt is pointing");
    Print("            to the directory containing the Quorva files, then type ");
    Print("            QBASIC and press enter");
  }

  void WriteFailureTexts() {
    if (status_ == FileStatus::kMissing) {
      Print("We're sorry but the Shareware disk you received did not contain all the ");
      Print("neccessary Quorva files.");
    } else {
      Print("We're sorry but the Shareware disk you received contained corrupted files.");
    }
    Print("Quorva programs have been changed making them inoperable.");
    Print("Please contact Brevander for a copy of the Shareware version.");
  }

  // Which files are at fault, in manifest order: the one that stopped the walk and, looked
  // at only for the report, the files after it.
  void LookAtTheFaults() {
    if (!stopped_at_) return;
    if (auto fault = FaultOf(p_.files, *stopped_at_)) {
      Note(*stopped_at_, *fault);
    } else if (cause_) {
      std::string line = cause_->entry + ": " + std::string(cause_->step) + " (" +
                         std::to_string(cause_->error.number()) + " " +
                         std::string(cause_->error.text()) + ")";
      if (cause_->entry != stopped_at_->name) {
        line += ", so " + stopped_at_->name + " was not tested";
      }
      report_.push_back(line);
    } else {
      report_.push_back(stopped_at_->name + ": changed while it was being verified");
    }
    manifest_.Restart();
    bool past_stop = false;
    int entries = 0;  // of the kit's own files, the marker aside
    for (;;) {
      ManifestEntry entry = manifest_.Next();
      if (entry.name == kEndEntryName) break;
      entries += entry.name != kMarkerName;
      if (past_stop) {
        const std::optional<Fault> fault = FaultOf(p_.files, entry);
        if (fault) Note(entry, *fault);
        if (entry.name == kMarkerName) marker_here_ = !fault || !fault->absent;
      }
      past_stop = past_stop || entry.name == stopped_at_->name;
    }
    none_of_the_kit_ = absent_ == entries;
  }

  void Note(const ManifestEntry& entry, const Fault& fault) {
    report_.push_back(fault.line);
    if (fault.absent && entry.name != kMarkerName) ++absent_;
  }

  // After the screen is gone, on standard error.
  void ReportFaults(const MarkerWriteOutcome& marker) {
    const std::string marker_name(kMarkerName);
    if (none_of_the_kit_) {
      // Run in the wrong directory: one line instead of one per file.
      std::string line = "this directory holds none of the kit's files";
      if (marker_here_) {
        // Most likely left by an earlier run here, which the first line of this kind told.
        line += " but a " + marker_name + ", which can be deleted";
      } else if (marker.created && marker.written) {
        line += "; a new " + marker_name + " of " + std::to_string(kStatusOffset + 1) +
                " bytes was left here, which can be deleted";
      }
      Say(line);
    } else {
      for (const std::string& line : report_) Say(line);
    }
    if (!marker.written) {
      std::string line = "the status byte of " + marker_name + " was not written";
      if (marker.failure) line += " (" + std::string(marker.failure->what()) + ")";
      if (marker.removed) {
        line += "; the " + marker_name + " this run created was removed again";
      } else if (marker.created) {
        line += "; the " + marker_name + " this run created is left here, which can be deleted";
      }
      Say(line);
    }
    std::fflush(p_.diagnostics);
  }

  void Say(const std::string& line) {
    std::fprintf(p_.diagnostics, "qvverify: %s\n", line.c_str());
  }

  VerifierPlatform& p_;
  Display& display_;
  DistributionManifest& manifest_;
  ResumeNextTrap trap_{[](const RunTimeError&) {}};
  FileStatus status_ = FileStatus::kNone;
  std::optional<ManifestEntry> stopped_at_;
  // The first failure the missing-file trap caught in the walk, for the report.
  struct Cause {
    RunTimeError error;
    std::string_view step;
    std::string entry;
  };
  std::optional<Cause> cause_;
  std::string_view step_ = "";  // what the walk was doing with walk_entry_
  std::string walk_entry_;
  std::vector<std::string> report_;  // the lines on the files at fault
  int absent_ = 0;                   // files of the manifest found absent, the marker aside
  bool marker_here_ = false;         // the marker was found, before the marker write
  bool none_of_the_kit_ = false;     // every file of the manifest absent, but the marker perhaps
};

}  // namespace

int RunVerification(VerifierPlatform& platform, DistributionManifest& manifest) {
  return VerificationRun(platform, manifest).Run();
}

}  // namespace qv
