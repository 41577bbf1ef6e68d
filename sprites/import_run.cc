/*
 * Runs the import of a picture into a listing of shapes and tells the user why one is refused.
 * RunImport settles the mode's colours and checks the options first, then streams: ImportPicture
 * reads the rows and hands each shape to a ShapeListing, which writes through a ReplacingFile.
 * Faults in the picture are gathered and reported together at the end. Only a run that gets
 * through without a fault reaches Commit; failures of files arrive as FileFailures that carry the
 * path to name.
 */
#include "sprites/import_run.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "sprites/file_failure.h"
#include "sprites/picture_import.h"
#include "sprites/picture_reader.h"
#include "sprites/replacing_file.h"
#include "sprites/same_file.h"
#include "sprites/shape_listing.h"
#include "sprites/sprite_file_reader.h"

namespace qv::sprites {
namespace {

// A colour as a pixel editor shows it: #RRGGBB, or #RRRRGGGGBBBB for a 16-bit picture.
std::string Hex(const std::uint16_t* samples, int count, int bit_depth) {
  // Samples are always 16 bits wide. Below a bit depth of 16 they stand for 8-bit values times
  // 257, so the division gets the value back: 0x8080 / 257 = 128, shown as 80.
  std::string text = "#";
  char digits[8];
  for (int i = 0; i < count; ++i) {
    if (bit_depth == 16) {
      std::snprintf(digits, sizeof digits, "%04X", samples[i]);
    } else {
      std::snprintf(digits, sizeof digits, "%02X", samples[i] / 257);
    }
    text += digits;
  }
  return text;
}

std::string Hex(const Rgb8& colour) {
  // Widened by 257 only so that the other Hex can divide it out again.
  const std::uint16_t samples[3] = {static_cast<std::uint16_t>(colour.red * 257),
                                    static_cast<std::uint16_t>(colour.green * 257),
                                    static_cast<std::uint16_t>(colour.blue * 257)};
  return Hex(samples, 3, 8);
}

// The colour closest to the pixel's red, green and blue (the least sum of squared
// differences), the lower number of two as close.
std::size_t NearestColour(const PixelFault& fault, const std::vector<Rgb8>& colours) {
  // Both sides are compared on the 16-bit scale, hence own * 257. One squared difference can reach
  // 65535 * 65535, which needs 64 bits. A `least` of -1 means no colour was looked at yet, and the
  // strict comparison keeps the lower number. The result is an index only if `colours` is not
  // empty.
  std::size_t nearest = 0;
  std::int64_t least = -1;
  for (std::size_t n = 0; n < colours.size(); ++n) {
    std::int64_t distance = 0;
    const int own[3] = {colours[n].red, colours[n].green, colours[n].blue};
    for (int i = 0; i < 3; ++i) {
      const std::int64_t d = std::int64_t{fault.rgba[static_cast<std::size_t>(i)]} - own[i] * 257;
      distance += d * d;
    }
    if (least < 0 || distance < least) {
      least = distance;
      nearest = n;
    }
  }
  return nearest;
}

std::string Describe(const PixelFault& fault, int bit_depth, const std::string& mode,
                     const std::vector<Rgb8>& colours) {
  std::string text = "pixel (" + std::to_string(fault.x) + ", " + std::to_string(fault.y) +
                     "): " + Hex(fault.rgba.data(), 3, bit_depth);
  // Alpha is told on the picture's own scale: a sample of 0x8080 reads as 128 of 255 in an 8-bit
  // picture and as 32896 of 65535 in a 16-bit one.
  const int alpha = bit_depth == 16 ? fault.rgba[3] : fault.rgba[3] / 257;
  const int opaque = bit_depth == 16 ? 65535 : 255;
  // A fully transparent pixel is never a fault, so any alpha short of opaque is a partial one.
  if (alpha != opaque) {
    text += " with alpha " + std::to_string(alpha) + " of " + std::to_string(opaque) +
            ", partly transparent";
  } else {
    text += ", not a colour of mode " + mode;
  }
  // A hint for the user only; the import never puts this colour in the pixel's place.
  const std::size_t nearest = NearestColour(fault, colours);
  return text + "; nearest colour " + std::to_string(nearest) + " (" + Hex(colours[nearest]) + ")";
}

std::string ColourList(const std::vector<Rgb8>& colours) {
  std::string text;
  for (std::size_t n = 0; n < colours.size(); ++n) {
    text += (n == 0 ? "" : ", ") + std::to_string(n) + " " + Hex(colours[n]);
  }
  return text;
}

// The picture at `path`, opened for reading its rows; each of its failures is a FileFailure
// about it.
class PictureFile {
 public:
  explicit PictureFile(const std::string& path)
      : path_(path), reader_(OnFile(path, [&] { return OpenPicture(path); })) {}

  const PictureFacts& facts() const { return reader_->facts(); }

  // The shapes of the picture (ImportPicture), each handed to `shape`, whose own failures
  // pass as they are.
  ImportFaults Import(const Cell& cell, int first, const std::vector<Rgb>& colours,
                      const ShapeSink& shape) {
    // A failure to write the output, raised inside `shape`, is a FileFailure already, so OnFile
    // does not put it down to the picture.
    return OnFile(path_, [&] { return ImportPicture(*reader_, cell, first, colours, shape); });
  }

  void Finish() {
    OnFile(path_, [&] { reader_->Finish(); });
  }

 private:
  std::string path_;
  std::unique_ptr<PictureReader> reader_;
};

}  // namespace

int RunImport(const ImportOptions& options, std::FILE* err) {
  const char* picture_name = options.picture.c_str();
  const std::string mode = ModeName(options.mode);
  std::optional<std::vector<Rgb>> palette = ShapeIntensities(options.mode, options.background);
  if (!palette) {
    std::fprintf(err, "qvsprites: %s\n", BackgroundRefusal(options.background).c_str());
    return kImportUsageError;
  }
  // From here a colour's number is its index, and matching, the check below and the printed list
  // all use the same set.
  palette->resize(static_cast<std::size_t>(ShapeColours(options.mode)));
  const std::vector<Rgb>& intensities = *palette;
  const std::vector<Rgb8> colours = ToRgb8(intensities);
  // A picture could not tell colour 0 from another colour of the same value.
  for (std::size_t n = 1; n < colours.size(); ++n) {
    // ImportPicture takes the first colour that matches, so every pixel of colour n would come out
    // as 0. Without a background (a negative value) equal colours are let through.
    if (options.background >= 0 && intensities[n] == intensities[0]) {
      std::fprintf(err,
                   "qvsprites: --background: %lld is the colour of colour %zu in mode %s; a "
                   "picture could not tell colour 0 from it\n",
                   static_cast<long long>(options.background), n, mode.c_str());
      return kImportUsageError;
    }
  }
  // Its temporary file is new, so only OUTPUT itself could be the picture.
  if (options.output == options.picture || SameFile(options.picture, options.output)) {
    std::fprintf(err,
                 "qvsprites: writing %s would replace the picture %s; give OUTPUT another "
                 "name\n",
                 options.output.c_str(), picture_name);
    return kImportUsageError;
  }

  try {
    // The picture is opened first, so one that cannot be opened ends the run before any output is
    // begun.
    PictureFile picture(options.picture);
    ReplacingFile output(options.output);
    // The listing writes through a reference to `output`, which must therefore be declared before
    // it and outlive it.
    ShapeListing listing = OnFile(options.output, [&] {
      return ShapeListing(
          options.basic ? ShapeListing::Form::kBasic : ShapeListing::Form::kCharacterFile,
          options.cell, options.background, [&](std::string_view text) { output.Write(text); });
    });
    int shapes = 0;
    const ImportFaults faults =
        picture.Import(options.cell, options.first, intensities,
                       [&](int number, const std::vector<std::string>& rows) {
                         // Wrapped here so that a failed write names OUTPUT, though it happens
                         // while the picture is being read.
                         OnFile(options.output, [&] { listing.Add(number, rows); });
                         ++shapes;
                       });
    // Ahead of the reports: if this fails, the run ends with that failure alone and the faults
    // found are not told.
    picture.Finish();
    const int bit_depth = picture.facts().bit_depth;
    if (faults.pixel_count > 0) {
      std::fprintf(err,
                   "qvsprites: %s: %lld %s neither fully transparent nor opaque in a colour of "
                   "mode %s (no nearest colour is taken):\n",
                   picture_name, static_cast<long long>(faults.pixel_count),
                   faults.pixel_count == 1 ? "pixel is" : "pixels are", mode.c_str());
      for (const PixelFault& fault : faults.pixels) {
        std::fprintf(err, "  %s\n", Describe(fault, bit_depth, mode, colours).c_str());
      }
      // Only the first faults are kept in `pixels`, while pixel_count counts them all: 25 counted
      // with 10 kept leaves "and 15 more".
      const auto unlisted = faults.pixel_count - static_cast<std::int64_t>(faults.pixels.size());
      if (unlisted > 0) std::fprintf(err, "  and %lld more\n", static_cast<long long>(unlisted));
      std::fprintf(err, "qvsprites: the colours of mode %s: %s\n", mode.c_str(),
                   ColourList(colours).c_str());
      const std::string file = PaletteFileName(options.mode);
      std::fprintf(err,
                   "qvsprites: to draw in them, load the palette file palettes/%s.gpl (or .pal, "
                   ".hex) of the tools archive into the editor%s\n",
                   file.c_str(),
                   options.background >= 0 ? "; its colour 0 is black, not the background" : "");
    }
    if (faults.numbering_position) {
      // Positions count cells along each row from 0. In a picture 64 pixels wide with 16 x 16
      // cells, across is 4, and position 6 is column 2, row 1, with its top left pixel at (32,
      // 16).
      const int position = *faults.numbering_position;
      const int across = picture.facts().width / options.cell.width;
      const int column = position % across, row = position / across;
      std::fprintf(err,
                   "qvsprites: %s: the cell at position %d (column %d, row %d; its top left "
                   "pixel (%d, %d)) holds a shape but would be character number %lld: %d ends "
                   "the character file, and a number above it ends the file after its record; "
                   "give --first a lower number or leave the cell transparent",
                   picture_name, position, column, row, column * options.cell.width,
                   row * options.cell.height, static_cast<long long>(options.first) + position,
                   kEndSentinel);
      // The message names the first such cell; the count includes it.
      if (faults.numbering_count > 1) {
        std::fprintf(err, " (%d such cells)", faults.numbering_count);
      }
      std::fprintf(err, "\n");
    }
    // Returns only now, so that a picture with both kinds of fault has both told in one run. It
    // must also come before the check for no shapes: ImportPicture withholds shapes once it has
    // found a fault, so `shapes` may be 0 for that reason.
    if (faults.any()) return kImportRefused;
    if (shapes == 0) {
      std::fprintf(err,
                   "qvsprites: %s: no cell holds a shape (every pixel is fully "
                   "transparent)\n",
                   picture_name);
      return kImportRefused;
    }
    // The listing must be complete before Commit puts the file in OUTPUT's place.
    OnFile(options.output, [&] { listing.Finish(); });
    output.Commit();
  } catch (const FileFailure& e) {
    // FileFailure derives from std::exception, so its handler has to stand first or the path would
    // be lost.
    std::fprintf(err, "qvsprites: %s: %s\n", e.path().c_str(), e.what());
    return kImportRefused;
  } catch (const std::exception& e) {  // of no file: the memory, say
    std::fprintf(err, "qvsprites: %s\n", e.what());
    return kImportRefused;
  }
  return kImportWritten;
}

}  // namespace qv::sprites
