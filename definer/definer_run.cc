#include "definer/definer_run.h"

#include <memory>
#include <optional>
#include <string>

#include "common/marker_file.h"
#include "common/runtime/run_time_error.h"
#include "definer/cell_geometry.h"
#include "definer/chrdef_reader.h"
#include "definer/failure_description.h"
#include "definer/shape_rasteriser.h"
#include "definer/sprite_writer.h"

namespace qv {
namespace {

// The stages used when the platform supplies none of its own.
constexpr RecordStages kProgramStages{draw_shape, capture_cell, write_shape_record};

constexpr std::string_view kGateRefusal[] = {
    "Please run program QVVERIFY.EXE ",
    "to verify files recieved ",
    "before running Quorva programs.",
};

// Shown for every failure, whatever its cause; the real cause goes to the diagnostics stream.
constexpr std::string_view kErrorScreen[] = {
    "ERROR: File 'QVCON.QV_' can not be read",
    " Either",
    " a) You did not start QBasic with",
    "    the DOS Prompt pointing to your",
    "    Quorva working directory ",
    "    containing QVCON.QV_ ",
    "      e.g. 'C:\\quorvad> qbasic ' ",
    "or ",
    " b) file 'QVCON.QV_' has been",
    "    deleted (in which case ",
    "    you must restore it) ",
};

class DefinerRun {
 public:
  explicit DefinerRun(DefinerPlatform& platform)
      : p_(platform),
        display_(platform.console.display()),
        stages_(platform.stages ? *platform.stages : kProgramStages) {}

  int Run() {
    try {
      OutOfMemoryAsRunTimeError([&] {
        if (ReadMarkerStep() != kVerified) {
          RefuseAtGate();
          return;
        }
        DefineShapes();
        p_.console.End();
      });
    } catch (const RunTimeError& error) {
      ShowErrorScreen(error);
    }
    return 0;
  }

 private:
  char ReadMarkerStep() {
    at_.step = DefinerStep::kMarker;
    return ReadMarker(p_.files);
  }

  // Leaves before any character or sprite file is touched.
  void RefuseAtGate() {
    for (std::string_view line : kGateRefusal) display_.Print(line);
    p_.console.WaitForKey();
    p_.console.End();
  }

  void DefineShapes() {
    at_.step = DefinerStep::kOpenCharacterFile;
    character_file_ = p_.files.OpenInput(kCharacterFileName);
    at_.step = DefinerStep::kCreateSpriteFile;
    // Removed as emptying it would: a failure of this run must not leave the old one.
    DeleteSpriteFile();
    sprite_file_ = p_.files.CreateReplacement(kSpriteFileName);

    ChrDefReader& reader = reader_.emplace(*character_file_);
    at_.step = DefinerStep::kSizeCode;
    const float size_code = reader.ReadSingle();
    at_.step = DefinerStep::kBackground;
    const std::int32_t background = reader.ReadLong();
    at_.step = DefinerStep::kPalette;
    if (background >= 0) display_.SetPaletteColour(0, background);
    display_.Clear();
    const Cell& cell = CellForSizeCode(size_code);
    const int height = cell.height, width = cell.width;

    float character_number = 0;
    for (;;) {
      if (character_number >= kEndSentinel) break;
      at_.step = DefinerStep::kCharacterNumber;
      ++at_.record;
      character_number = reader.ReadSingle();
      at_.character_number = character_number;
      if (character_number == kEndSentinel) break;
      // Every record starts with an empty row table and a zero buffer, without a fill: each
      // row read replaces its string (which keeps its storage), and every capture of a run
      // writes the same first bytes of the buffer, which was zero to begin with, so the rest
      // stays zero.
      bool non_empty = false;
      at_.step = DefinerStep::kRowString;
      for (at_.row = 1; at_.row <= height; ++at_.row) {
        if (reader.ReadString(static_cast<std::size_t>(width),
                              rows_[static_cast<std::size_t>(at_.row)])) {
          non_empty = true;
        }
      }
      if (!non_empty) continue;
      at_.step = DefinerStep::kDrawing;
      stages_.draw(display_, rows_, width, height);
      p_.console.Present();
      at_.step = DefinerStep::kCapture;
      stages_.capture(display_, width, height, buffer_);
      at_.step = DefinerStep::kWriteRecord;
      stages_.write(*sprite_file_, character_number, buffer_);
    }
    at_.step = DefinerStep::kTerminator;
    write_terminator_line(*sprite_file_);
    at_.step = DefinerStep::kClose;
    sprite_file_->Close();
    sprite_file_.reset();
    character_file_->Close();
    character_file_.reset();
    p_.console.Present(true);
  }

  // Deletes qvsprdef.tmp if there is one. Throws RunTimeError when the system refuses.
  void DeleteSpriteFile() {
    if (!p_.files.Stat(kSpriteFileName)) return;
    try {
      p_.files.Delete(kSpriteFileName);
    } catch (const RunTimeError& refused) {
      // Another run at once in the kit may have removed it since: gone all the same.
      if (refused.code() != ErrorCode::kFileNotFound) throw;
    }
  }

  void ShowErrorScreen(const RunTimeError& error) {
    const std::string cause = DescribeFailure(error, at_);
    display_.Clear();
    for (std::string_view line : kErrorScreen) display_.Print(line);
    p_.console.WaitForKey();

    std::string cleanup;
    if (character_file_) character_file_->Close();
    character_file_.reset();
    // An unfinished sprite file is discarded with its temporary name, never put in place.
    sprite_file_.reset();
    try {
      DeleteSpriteFile();
    } catch (const RunTimeError& refused) {
      // What the system kept must not pass for this run's output: the engine reads it.
      cleanup = std::string("; ") + std::string(kSpriteFileName) + " could not be deleted (" +
                refused.what() + ") and is left here: the run failed, so it is no output of " +
                "this run";
    }
    p_.console.End();
    std::fprintf(p_.diagnostics, "qvdefine: %s%s\n", cause.c_str(), cleanup.c_str());
    std::fflush(p_.diagnostics);
  }

  DefinerPlatform& p_;
  Display& display_;
  const RecordStages& stages_;
  std::unique_ptr<InputFile> character_file_;
  std::unique_ptr<OutputFile> sprite_file_;
  std::optional<ChrDefReader> reader_;
  RowTable rows_;
  ImageBlockBuffer buffer_{};  // lives as long as the file it reads
  DefinerPosition at_;         // for the description of a failure
};

}  // namespace

// The temporary object lives until Run returns, so each call starts with fresh state.
int RunDefiner(DefinerPlatform& platform) { return DefinerRun(platform).Run(); }

}  // namespace qv
