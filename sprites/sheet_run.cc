/*
 * Draws the shapes of a sprite file as a PNG, a terminal sheet or both, or as a plain grid PNG,
 * and turns failures into a message and an exit status. RunSheet settles usage errors before it
 * reads any shape, then goes through the file twice. The first pass checks the records and gathers
 * counts and sizes, since the size of the picture must be known before its first row is written.
 * The second pass opens the file afresh and decodes the shapes again, one by one, as they are
 * drawn.
 */
#include "sprites/sheet_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/platform/utf8_file.h"
#include "sprites/contact_sheet.h"
#include "sprites/file_failure.h"
#include "sprites/png_row_writer.h"
#include "sprites/same_file.h"
#include "sprites/shape_palette.h"
#include "sprites/sprite_file_reader.h"

namespace qv::sprites {
namespace {

struct FileCloser {
  // unique_ptr does not call the deleter for a null pointer, so a failed open never reaches
  // fclose.
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File OpenSpriteFile(const std::string& path) {
  File file(OpenForReading(path));
  if (!file) throw FileFailure(path, std::strerror(errno));
  return file;
}

// The shape records of the sprite file at `path`, read from its start (SpriteFileReader);
// each of its failures is a FileFailure about it.
class SpriteFileShapes {
 public:
  SpriteFileShapes(const std::string& path, ScreenMode mode)
      : path_(path),
        file_(OpenSpriteFile(path)),
        reader_(OnFile(path, [&] { return SpriteFileReader(file_.get(), mode); })) {}

  bool Next(SpriteShape& shape) {
    return OnFile(path_, [&] { return reader_.Next(shape); });
  }

  Cell cell() const { return reader_.cell(); }

  // For a second pass that does not find what the first found.
  [[noreturn]] void Changed() const {
    throw FileFailure(path_, "the file changed while it was read");
  }

 private:
  std::string path_;
  // Declared before reader_, which is built from this handle and does not own it; the file is
  // closed after the reader is gone.
  File file_;
  SpriteFileReader reader_;
};

// What the first pass learns.
struct Survey {
  int shapes = 0;
  int width = 0, height = 0;
  Cell cell = kSmallCell;
  std::size_t longest_label = 0;
};

// Reads to the terminator line even past the limit, so a fault in a shape that will not be drawn
// still stops the run. The size of the first shape stands for the rest, because the reader refuses
// a second cell size.
Survey SurveyFile(const SheetOptions& options, int limit) {
  SpriteFileShapes reader(options.sprite_file, options.mode);
  Survey survey;
  SpriteShape shape;
  while (reader.Next(shape)) {
    if (survey.shapes++ == 0) survey.width = shape.width, survey.height = shape.height;
    // The count already includes this shape: with a limit of 2, the labels of shapes 1 and 2 are
    // measured and that of shape 3 is not.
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
  // 1200 shapes under a limit of 1000 give "the first 1000 of 1200 shapes".
  if (drawn < survey.shapes) {
    return caption + "the first " + std::to_string(drawn) + " of " + std::to_string(survey.shapes) +
           " shapes";
  }
  return caption + std::to_string(survey.shapes) + (survey.shapes == 1 ? " shape" : " shapes");
}

// The plain grid: each shape's cell at scale 1, `columns` to a row, transparent after the
// last shape. It holds one row of shapes.
void DrawGrid(const SheetOptions& options, const Survey& survey, const std::vector<Rgb8>& palette) {
  const Cell& cell = survey.cell;
  // At least one shape is needed, or the division below would be by zero; RunSheet refuses an
  // empty file before it calls this. Ten shapes with 8 columns give (10 + 7) / 8 = 2 rows, and
  // three shapes narrow the picture to 3 columns.
  const int columns = std::min(options.columns, survey.shapes);
  const int rows = (survey.shapes + columns - 1) / columns;
  PngRowWriter png(options.sheet_file, columns * cell.width, rows * cell.height,
                   PngRowWriter::Channels::kRgba);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(columns * cell.width) * 4);
  std::vector<SpriteShape> band;
  const auto emit_band = [&] {
    // Block row 0 and column 0 are margin, so dy starts at 1 and the pixel pointer is moved one to
    // the right. Zeroing the row first leaves alpha 0 in the free places of a last band that is
    // not full.
    for (int dy = 1; dy <= cell.height; ++dy) {
      std::fill(row.begin(), row.end(), 0);
      for (std::size_t i = 0; i < band.size(); ++i) {
        const SpriteShape& shape = band[i];
        const std::uint8_t* pixels =
            shape.pixels.data() + static_cast<std::size_t>(dy) * shape.width + 1;
        std::uint8_t* out = row.data() + i * static_cast<std::size_t>(cell.width) * 4;
        for (int dx = 0; dx < cell.width; ++dx, out += 4) {
          const Rgb8& colour = palette.at(pixels[dx]);
          out[0] = colour.red, out[1] = colour.green, out[2] = colour.blue, out[3] = 255;
        }
      }
      png.WriteRow(row);
    }
    band.clear();
  };
  SpriteFileShapes reader(options.sprite_file, options.mode);
  for (int i = 0; i < survey.shapes; ++i) {
    band.emplace_back();
    // The picture's size is fixed by the first pass, so a missing shape or one of another size can
    // no longer be fitted in and ends the run.
    if (!reader.Next(band.back()) || band.back().width != cell.block_width() ||
        band.back().height != cell.block_height()) {
      reader.Changed();
    }
    if (static_cast<int>(band.size()) == columns) emit_band();
  }
  if (!band.empty()) emit_band();
  png.Finish();
}

// Runs `draw` and returns its status; a failure is told on `err` as "qvsprites: PATH:
// CAUSE" (one of no file, the memory say, as "qvsprites: CAUSE") and the sheet has failed.
template <typename Draw>
int Telling(std::FILE* err, Draw&& draw) {
  // Drawing code reports by throwing; FileFailure is caught first because its message needs the
  // path.
  try {
    return draw();
  } catch (const FileFailure& e) {
    std::fprintf(err, "qvsprites: %s: %s\n", e.path().c_str(), e.what());
  } catch (const std::exception& e) {
    std::fprintf(err, "qvsprites: %s\n", e.what());
  }
  return kSheetFailed;
}

}  // namespace

int RunSheet(const SheetOptions& options, const SheetOutput& output) {
  const bool show = options.terminal == ShowOnTerminal::kAlways ||
                    (options.terminal == ShowOnTerminal::kAuto && output.out_is_terminal);
  if (options.sheet_file.empty() && !show) {
    std::fprintf(output.err,
                 "qvsprites: no SHEET.png given and standard output is not a terminal: nothing "
                 "to draw on (see --help)\n");
    return kSheetUsageError;
  }
  // The sheet must not be the sprite file under another name (its temporary file is new).
  if (!options.sheet_file.empty() && SameFile(options.sprite_file, options.sheet_file)) {
    std::fprintf(output.err,
                 "qvsprites: writing the sheet %s would replace the sprite file %s; give "
                 "the sheet another name\n",
                 options.sheet_file.c_str(), options.sprite_file.c_str());
    return kSheetUsageError;
  }
  const std::optional<std::vector<Rgb8>> colours = ShapePalette(options.mode, options.background);
  if (!colours) {
    std::fprintf(output.err, "qvsprites: %s\n", BackgroundRefusal(options.background).c_str());
    return kSheetUsageError;
  }
  const std::vector<Rgb8>& palette = *colours;

  if (options.grid) {
    return Telling(output.err, [&] {
      // A grid ignores --limit and draws the shapes that were counted.
      const Survey survey = SurveyFile(options, 0);
      if (survey.shapes == 0) {
        std::fprintf(output.err, "qvsprites: %s: the file holds no shapes: no grid to draw\n",
                     options.sprite_file.c_str());
        return kSheetFailed;
      }
      DrawGrid(options, survey, palette);
      return kSheetDrawn;
    });
  }
  return Telling(output.err, [&] {
    const Survey survey = SurveyFile(options, options.limit);
    // A file with no shapes still gives a sheet, captioned "no shapes", where the grid above
    // fails.
    const int drawn = options.limit == 0 ? survey.shapes : std::min(survey.shapes, options.limit);
    if (drawn < survey.shapes) {
      std::fprintf(output.err, "qvsprites: the sheet shows the first %d of %d shapes (--limit)\n",
                   drawn, survey.shapes);
    }
    const std::string caption = Caption(options, survey, drawn);
    const int scale = options.scale.value_or(survey.cell == kLargeCell ? 4 : 8);
    const SheetLayout layout(survey.width, survey.height, scale, options.columns, drawn,
                             survey.longest_label, caption.size());

    // png is declared before painter because the painter's callback writes through it, so the
    // writer outlives the painter.
    std::optional<PngRowWriter> png;
    std::optional<SheetPainter> painter;
    if (!options.sheet_file.empty()) {
      png.emplace(options.sheet_file, layout.width, layout.height);
      painter.emplace(layout, palette, caption,
                      [&](std::span<const std::uint8_t> row) { png->WriteRow(row); });
    }
    std::optional<TerminalSheet> terminal;
    if (show) {
      // Until Leave, an interruption gives the terminal back as it was (a Windows console
      // with its colours).
      output.out->Enter("", "");
      terminal.emplace(output.terminal_columns, palette, output.depth, caption,
                       [&](std::string_view text) { output.out->Write(text); });
    }
    SpriteFileShapes reader(options.sprite_file, options.mode);
    SpriteShape shape;
    // The limit is tested first, so no record beyond it is decoded a second time.
    for (int i = 0; i < drawn && reader.Next(shape); ++i) {
      if (shape.width != survey.width || shape.height != survey.height) reader.Changed();
      if (painter) painter->Add(shape);
      if (terminal) terminal->Add(shape);
    }
    // The painter finishes first, because its callback is what feeds rows to png.
    if (painter) painter->Finish();
    if (png) png->Finish();
    if (terminal) {
      terminal->Finish();
      output.out->Leave("");
    }
    return kSheetDrawn;
  });
}

}  // namespace qv::sprites
