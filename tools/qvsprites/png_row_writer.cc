/*
 * Writes a PNG row by row through libpng into a replacement file that takes the target path only
 * once the picture is complete. The constructor opens the file and writes the header, then the
 * caller passes the rows from top to bottom to WriteRow and ends with Finish. Failures surface as
 * std::runtime_error, and an object destroyed before Finish succeeds discards its unfinished
 * output.
 */
#include "tools/qvsprites/png_row_writer.h"

#include <png.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <variant>


namespace qv::sprites {
namespace {

// libpng reports through longjmp; each call below sits alone between its setjmp and the
// return, so no C++ object is skipped.
void OnError(png_structp png, png_const_charp message) {
  // This is the writer's error_, where Fail finds the text after the jump.
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  *error = message;
  png_longjmp(png, 1);
}

// Replaces libpng's default handler, which would print warnings to stderr.
void OnWarning(png_structp, png_const_charp) {}

bool WriteHeader(png_structp png, png_infop info, std::FILE* file, int width, int height,
                 int colour_type) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  return true;
}

bool WriteOneRow(png_structp png, const std::uint8_t* row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_row(png, row);
  return true;
}

bool WriteEnd(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_end(png, info);
  return true;
}

}  // namespace

PngRowWriter::PngRowWriter(const std::string& path, int width, int height, Channels channels) {
  auto begun = NewReplacementFile(path);
  if (const auto* cause = std::get_if<std::string>(&begun)) throw std::runtime_error(*cause);
  replacement_ = std::move(std::get<std::unique_ptr<ReplacementFile>>(begun));
  file_ = replacement_->stream();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error_, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  png_ = png;
  info_ = info;
  const int colour_type =
      channels == Channels::kRgba ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
  if (!info || !WriteHeader(png, info, file_, width, height, colour_type)) {
    // The destructor does not run when a constructor throws, so libpng's structs are freed here.
    Close();
    Fail();
  }
}

PngRowWriter::~PngRowWriter() { Close(); }

void PngRowWriter::Close() {
  png_structp png = static_cast<png_structp>(png_);
  png_infop info = static_cast<png_infop>(info_);
  if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  png_ = info_ = nullptr;
  file_ = nullptr;
  if (!finished_) replacement_.reset();  // removes the unfinished picture
}

// Only the pointer reaches libpng, so the span must hold width times 3 bytes for RGB or times 4
// for RGBA: 640 pixels need 1920 or 2560.
void PngRowWriter::WriteRow(std::span<const std::uint8_t> rgb) {
  // Cleared so that Fail does not append an older, unrelated system error.
  errno = 0;
  if (!WriteOneRow(static_cast<png_structp>(png_), rgb.data()) || std::ferror(file_)) Fail();
}

void PngRowWriter::Finish() {
  errno = 0;
  if (!WriteEnd(static_cast<png_structp>(png_), static_cast<png_infop>(info_))) Fail();
  if (std::ferror(file_)) Fail();
  file_ = nullptr;
  const auto put = replacement_->PutInPlace();
  if (const auto* cause = std::get_if<std::string>(&put)) throw std::runtime_error(*cause);
  // Set last, so that after a failed PutInPlace Close still drops the replacement.
  finished_ = true;
}

void PngRowWriter::Fail() {
  const int cause = errno;
  std::string message = error_.empty() ? "cannot write the picture" : error_;
  if (cause != 0) message += std::string(" (") + std::strerror(cause) + ")";
  throw std::runtime_error(message);
}

}  // namespace qv::sprites
