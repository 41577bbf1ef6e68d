// PNG pictures written through libpng, row by row.

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/platform/png_file.h"
#include "common/platform/replacement_file.h"

namespace qv {
namespace {

// libpng reports through longjmp; each call below sits alone between its setjmp and the
// return, so no C++ object is skipped.
void OnError(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  *error = message;
  // libpng forbids its error handler to return, so this jumps to the setjmp of the wrapper that is
  // running, which then returns false with the message already saved.
  png_longjmp(png, 1);
}

// Warnings are dropped and the picture goes on; without a handler libpng would print them to
// stderr.
void OnWarning(png_structp, png_const_charp) {}

bool WriteHeader(png_structp png, png_infop info, std::FILE* file, int width, int height,
                 int colour_type) {
  // Zero on the first pass; an error in the calls below comes back here with 1. Each wrapper sets
  // its own jump point, since one whose function has returned must not be jumped to.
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

class LibpngFile : public PngFile {
 public:
  // `replacement_` is declared before `file_`, so it is already filled when its stream is asked
  // for.
  explicit LibpngFile(std::unique_ptr<ReplacementFile> replacement)
      : replacement_(std::move(replacement)), file_(replacement_->stream()) {}
  ~LibpngFile() override {
    if (png_) png_destroy_write_struct(&png_, info_ ? &info_ : nullptr);
  }

  std::variant<std::monostate, std::string> Begin(int width, int height, Channels channels) {
    // libpng keeps the address of `error_`, so this object must stay where it is for as long as
    // `png_` lives.
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error_, OnError, OnWarning);
    info_ = png_ ? png_create_info_struct(png_) : nullptr;
    const int colour_type =
        channels == Channels::kRgba ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    // Cleared so that a non-zero errno in Failure comes from this step, not from an earlier
    // unrelated call.
    errno = 0;
    if (!info_ || !WriteHeader(png_, info_, file_, width, height, colour_type)) return Failure();
    return std::monostate{};
  }

  std::variant<std::monostate, std::string> WriteRow(std::span<const std::uint8_t> row) override {
    errno = 0;
    if (!WriteOneRow(png_, row.data()) || std::ferror(file_)) return Failure();
    return std::monostate{};
  }

  std::variant<std::monostate, std::string> Finish() override {
    errno = 0;
    if (!WriteEnd(png_, info_) || std::ferror(file_)) return Failure();
    const auto put = replacement_->PutInPlace();
    // `file_` must not be used after this, so no row may follow, whatever PutInPlace returned.
    replacement_.reset();
    return put;
  }

 private:
  // libpng says only "Write Error" when the file refuses its bytes: the system's cause
  // says why.
  std::string Failure() const {
    if (errno != 0) return std::strerror(errno);
    return error_.empty() ? "cannot write the picture" : error_;
  }

  std::unique_ptr<ReplacementFile> replacement_;  // reset unfinished: the picture is removed
  std::FILE* file_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  std::string error_;
};

}  // namespace

std::variant<std::unique_ptr<PngFile>, std::string> NewPngFile(const std::string& path, int width,
                                                               int height,
                                                               PngFile::Channels channels) {
  auto begun = NewReplacementFile(path);
  if (auto* cause = std::get_if<std::string>(&begun)) return *cause;
  auto png = std::make_unique<LibpngFile>(std::move(std::get<0>(begun)));
  if (auto failed = png->Begin(width, height, channels);
      std::holds_alternative<std::string>(failed)) {
    // `png` is destroyed on this return and the unfinished replacement with it, so the temporary
    // file goes too.
    return std::get<std::string>(failed);
  }
  return png;
}

}  // namespace qv
