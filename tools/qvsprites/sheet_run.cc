/*
 * Draws the shapes of a sprite file as a contact sheet, into a PNG, onto the terminal or both. The
 * outputs and the background are checked first, and a bad choice ends the run before a shape is
 * read. A first pass then counts and measures the shapes, because the caption and layout need the
 * totals before drawing starts. A second pass reads the file again and hands over one shape at a
 * time, so the shapes are not collected here in memory. A standard exception in either pass
 * becomes one message and a failure status.
 */
#include "tools/qvsprites/sheet_run.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "common/runtime/run_time_error.h"
#include "common/screen/vga_palette.h"
#include "tools/qvsprites/contact_sheet.h"
#include "tools/qvsprites/png_row_writer.h"
#include "tools/qvsprites/sprite_file_reader.h"

namespace qv::sprites {
namespace {

// A unique_ptr does not call its deleter on a null pointer, so a failed fopen never reaches
// fclose.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File OpenSpriteFile(const std::string& path) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) throw std::runtime_error(std::strerror(errno));
  return file;
}

// What the first pass learns.
struct Survey {
  int shapes = 0;
  int width = 0, height = 0;
  Cell cell = kSmallCell;
  std::size_t longest_label = 0;
};

Survey SurveyFile(const SheetOptions& options, int limit) {
  File file = OpenSpriteFile(options.sprite_file);
  SpriteFileReader reader(file.get(), options.mode);
  Survey survey;
  SpriteShape shape;
  while (reader.Next(shape)) {
    // The first shape sets the size for the whole sheet. The count goes up here, so the limit test
    // below already includes the current shape.
    if (survey.shapes++ == 0) survey.width = shape.width, survey.height = shape.height;
    // Shapes past the limit are still read and counted, but their labels claim no room. With a
    // limit of 2 and 3 shapes, the count ends at 3 and longest_label covers the first 2.
    if (limit == 0 || survey.shapes <= limit) {
      survey.longest_label = std::max(survey.longest_label, shape.label.size());
    }
  }
  survey.cell = reader.cell();
  return survey;
}

std::string Caption(const SheetOptions& options, const Survey& survey, int drawn) {
  std::string caption = "mode " + ModeName(options.mode) + ", ";
  if (survey.shapes == 0) return caption + "no shapes";
  caption += std::string(survey.cell.name) + " cell, ";
  // With 1200 shapes and 1000 drawn this gives "the first 1000 of 1200 shapes".
  if (drawn < survey.shapes) {
    return caption + "the first " + std::to_string(drawn) + " of " + std::to_string(survey.shapes) +
           " shapes";
  }
  return caption + std::to_string(survey.shapes) + (survey.shapes == 1 ? " shape" : " shapes");
}

}  // namespace

int RunSheet(const SheetOptions& options, const SheetOutput& output) {
  // kNever matches neither side, so it keeps the shapes off the terminal even when output goes to
  // one.
  const bool show = options.terminal == ShowOnTerminal::kAlways ||
                    (options.terminal == ShowOnTerminal::kAuto && output.out_is_terminal);
  if (options.sheet_file.empty() && !show) {
    std::fprintf(output.err,
                 "qvsprites: no SHEET.png given and standard output is not a terminal: nothing "
                 "to draw on (see --help)\n");
    return kSheetUsageError;
  }
  // The sheet, or its temporary file, must not be the sprite file under another name.
  if (!options.sheet_file.empty()) {
    for (const std::string& written :
         {options.sheet_file, PngRowWriter::TemporaryPath(options.sheet_file)}) {
      // With an error code passed in, a name that does not exist yet compares as false instead of
      // throwing, so a new sheet gets through.
      std::error_code absent;
      if (std::filesystem::equivalent(options.sprite_file, written, absent)) {
        std::fprintf(output.err,
                     "qvsprites: writing the sheet %s would replace the sprite file %s; give "
                     "the sheet another name\n",
                     options.sheet_file.c_str(), options.sprite_file.c_str());
        return kSheetUsageError;
      }
    }
  }
  Display display(options.mode);
  if (options.background >= 0) {
    try {
      display.SetPaletteColour(0, options.background);
    } catch (const RunTimeError&) {
      std::fprintf(output.err,
                   "qvsprites: --background: %lld is not a colour value (red + 256 * green + "
                   "65536 * blue, each 0 to 63)\n",
                   static_cast<long long>(options.background));
      return kSheetUsageError;
    }
  }
  // Filled after the background is set, so that colour 0 already carries it in both outputs.
  std::vector<Rgb8> palette;
  for (int i = 0; i < display.geometry().colours; ++i) {
    const Rgb c = display.palette(i);
    palette.push_back({ScaleIntensity(c.red), ScaleIntensity(c.green), ScaleIntensity(c.blue)});
  }

  // Changed as the work moves on, so that the handler names the sprite file for a failed read and
  // the sheet for a failed PNG write.
  std::string at = options.sprite_file;  // what a failure is about
  try {
    const Survey survey = SurveyFile(options, options.limit);
    // A limit above the count changes nothing: 5 shapes with a limit of 1000 give 5.
    const int drawn = options.limit == 0 ? survey.shapes : std::min(survey.shapes, options.limit);
    if (drawn < survey.shapes) {
      std::fprintf(output.err, "qvsprites: the sheet shows the first %d of %d shapes (--limit)\n",
                   drawn, survey.shapes);
    }
    const std::string caption = Caption(options, survey, drawn);
    const int scale = options.scale.value_or(survey.cell == kLargeCell ? 4 : 8);
    const SheetLayout layout(survey.width, survey.height, scale, options.columns, drawn,
                             survey.longest_label, caption.size());

    // Declared before the painter and so destroyed after it, because the painter's callback refers
    // to it.
    std::optional<PngRowWriter> png;
    std::optional<SheetPainter> painter;
    if (!options.sheet_file.empty()) {
      at = options.sheet_file;
      png.emplace(options.sheet_file, layout.width, layout.height);
      painter.emplace(layout, palette, caption,
                      [&](std::span<const std::uint8_t> row) { png->WriteRow(row); });
    }
    std::optional<TerminalSheet> terminal;
    if (show) {
      terminal.emplace(
          output.terminal_columns, palette, output.depth, caption,
          [&](std::string_view text) { std::fwrite(text.data(), 1, text.size(), output.out); });
    }
    at = options.sprite_file;
    File file = OpenSpriteFile(options.sprite_file);
    SpriteFileReader reader(file.get(), options.mode);
    SpriteShape shape;
    // The count is tested first, so no record after the last drawn one is read.
    for (int i = 0; i < drawn && reader.Next(shape); ++i) {
      // The layout was computed from the size found in the first pass, so a shape of another size
      // would not fit its place.
      if (shape.width != survey.width || shape.height != survey.height) {
        throw std::runtime_error("the file changed while it was read");
      }
      at = options.sheet_file;
      if (painter) painter->Add(shape);
      if (terminal) terminal->Add(shape);
      at = options.sprite_file;
    }
    at = options.sheet_file;
    // The painter finishes before the PNG, since any rows it still hands over need an open writer.
    if (painter) painter->Finish();
    if (png) png->Finish();
    if (terminal) terminal->Finish();
    std::fflush(output.out);
  } catch (const std::exception& e) {
    std::fprintf(output.err, "qvsprites: %s: %s\n", at.c_str(), e.what());
    return kSheetFailed;
  }
  return kSheetDrawn;
}

}  // namespace qv::sprites
