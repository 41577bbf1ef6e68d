// PNG pictures written through libpng, row by row.

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <variant>

#include "common/platform/replacement_file.h"
#include "sprites/png_row_writer.h"

namespace qv::sprites {
namespace {

// libpng reports through longjmp; each call below sits alone between its setjmp and the
// return, so no C++ object is skipped.
void OnError(png_structp png, png_const_charp message) {
  // This is the &e.error given to png_create_write_struct. The text is copied into it before the
  // jump, for Fail to tell.
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  *error = message;
  // libpng does not allow an error handler to return. The jump lands in the setjmp of the wrapper
  // now running, which returns false.
  png_longjmp(png, 1);
}

// With no handler given, libpng would print its warnings to standard error.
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

struct PngRowWriter::Encoder {
  std::unique_ptr<ReplacementFile> replacement;  // reset unfinished: the picture is removed
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::string error;

  ~Encoder() {
    // Runs before the members end, so libpng lets go while the stream and `error` still exist.
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }

  [[noreturn]] void Fail() {
    // Read first, since building the message may change errno.
    const int cause = errno;
    std::string message = error.empty() ? "cannot write the picture" : error;
    if (cause != 0) message += std::string(" (") + std::strerror(cause) + ")";
    throw std::runtime_error(message);
  }
};

PngRowWriter::PngRowWriter(const std::string& path, int width, int height, Channels channels)
    : encoder_(std::make_unique<Encoder>()) {
  // If this constructor throws, ~PngRowWriter does not run, but encoder_ is already built and its
  // own end frees libpng's structs and the unfinished replacement.
  Encoder& e = *encoder_;
  auto begun = NewReplacementFile(path);
  if (const auto* cause = std::get_if<std::string>(&begun)) throw std::runtime_error(*cause);
  e.replacement = std::move(std::get<std::unique_ptr<ReplacementFile>>(begun));
  e.file = e.replacement->stream();
  e.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &e.error, OnError, OnWarning);
  e.info = e.png ? png_create_info_struct(e.png) : nullptr;
  const int colour_type =
      channels == Channels::kRgba ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
  if (!e.info || !WriteHeader(e.png, e.info, e.file, width, height, colour_type)) e.Fail();
}

PngRowWriter::~PngRowWriter() = default;

void PngRowWriter::WriteRow(std::span<const std::uint8_t> row) {
  // Fail adds errno to its message, so a value left by earlier work must not remain.
  errno = 0;
  // libpng gets a bare pointer and reads `width` x 3 or 4 bytes from it, so the row must hold that
  // many. ferror also catches a stream error that libpng did not report.
  if (!WriteOneRow(encoder_->png, row.data()) || std::ferror(encoder_->file)) encoder_->Fail();
}

void PngRowWriter::Finish() {
  Encoder& e = *encoder_;
  errno = 0;
  if (!WriteEnd(e.png, e.info) || std::ferror(e.file)) e.Fail();
  const auto put = e.replacement->PutInPlace();
  e.replacement.reset();
  if (const auto* cause = std::get_if<std::string>(&put)) throw std::runtime_error(*cause);
}

}  // namespace qv::sprites
