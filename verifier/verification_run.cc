#include "verifier/verification_run.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/marker_file.h"
#include "common/program/fatal_error_report.h"
#include "common/runtime/error_trap.h"
#include "common/runtime/run_time_error.h"
#include "verifier/fault_report.h"

namespace qv {
namespace {

constexpr std::int64_t kBackgroundColour = 1318430;  // red 30, green 30, blue 20

enum class FileStatus { kNone, kMissing, kWrongLength };

std::string AttribCommand(std::string_view name) { return "attrib +r " + std::string(name); }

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
    if (stopped_at_) report_.LookAtTheFaults(p_.files, manifest_, *stopped_at_, cause_);
    const MarkerWriteOutcome marker =
        WriteMarker(p_.files, p_.commands, all_passed ? kVerified : kFailed, trap_);
    p_.console.WaitForKey();
    p_.console.End();
    report_.Write(p_.diagnostics, marker, p_.directory);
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
        if (!cause_ && !step_.empty()) cause_ = WalkFailure{error, step_, walk_entry_};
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
      // For the report only, never a failure of the walk: a file that passed and has other
      // names, which the attribute command leaves alone.
      if (status_ == FileStatus::kNone) report_.LookAtTheLinks(entry.name, *file);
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

  VerifierPlatform& p_;
  Display& display_;
  DistributionManifest& manifest_;
  ResumeNextTrap trap_{[](const RunTimeError&) {}};
  FileStatus status_ = FileStatus::kNone;
  std::optional<ManifestEntry> stopped_at_;
  std::optional<WalkFailure> cause_;  // the first the missing-file trap caught, for the report
  std::string_view step_ = "";        // what the walk was doing with walk_entry_
  std::string walk_entry_;
  FaultReport report_;
};

}  // namespace

int RunVerification(VerifierPlatform& platform, DistributionManifest& manifest) {
  return VerificationRun(platform, manifest).Run();
}

}  // namespace qv
