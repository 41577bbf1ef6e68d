// PNG pictures written through stb_image_write, a well-kept single-header library that needs
// nothing else: Debian has no libpng built for MinGW. Its encoder takes a whole picture, so
// the rows are held until Finish.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/platform/png_file.h"
#include "common/platform/replacement_file.h"

#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace qv {
namespace {

// Gathers the rows, encodes them in one go in Finish and sends the result through Append to the
// temporary file.
class StbPngFile : public PngFile {
 public:
  StbPngFile(std::unique_ptr<ReplacementFile> replacement, int width, int height, Channels channels)
      : replacement_(std::move(replacement)),
        width_(width),
        height_(height),
        channels_(static_cast<int>(channels)) {
    // The cast comes first so that the whole product is worked out in std::size_t, not int: 37 x 5
    // RGB pixels reserve 555 bytes.
    pixels_.reserve(static_cast<std::size_t>(width) * height * channels_);
  }

  std::variant<std::monostate, std::string> WriteRow(std::span<const std::uint8_t> row) override {
    // Rows lie end to end with no padding, which is why the stride in Finish is width x channels.
    // Nothing is written yet, so a full disk shows only in Finish.
    pixels_.insert(pixels_.end(), row.begin(), row.end());
    return std::monostate{};
  }

  std::variant<std::monostate, std::string> Finish() override {
    // The encoder reads height x stride bytes from `pixels_`, so every row must have been given
    // first. Its callback returns nothing, so a refused write is known only from `failed_`.
    const bool encoded = stbi_write_png_to_func(Append, this, width_, height_, channels_,
                                                pixels_.data(), width_ * channels_) != 0;
    if (!encoded) return std::string("cannot encode the picture");
    if (failed_) return std::string(std::strerror(error_));
    const auto put = replacement_->PutInPlace();
    replacement_.reset();
    return put;
  }

 private:
  static void Append(void* context, void* data, int size) {
    auto* png = static_cast<StbPngFile*>(context);
    const auto length = static_cast<std::size_t>(size);
    // After a failure later pieces are skipped, so the cause kept is the first one.
    if (!png->failed_ && std::fwrite(data, 1, length, png->replacement_->stream()) != length) {
      png->failed_ = true;
      // Saved at once, since calls made before Finish reads it may change errno.
      png->error_ = errno;
    }
  }

  std::unique_ptr<ReplacementFile> replacement_;  // reset unfinished: the picture is removed
  int width_, height_, channels_;
  std::vector<std::uint8_t> pixels_;
  bool failed_ = false;
  int error_ = 0;
};

}  // namespace

std::variant<std::unique_ptr<PngFile>, std::string> NewPngFile(const std::string& path, int width,
                                                               int height,
                                                               PngFile::Channels channels) {
  auto begun = NewReplacementFile(path);
  if (auto* cause = std::get_if<std::string>(&begun)) return *cause;
  return std::make_unique<StbPngFile>(std::move(std::get<0>(begun)), width, height, channels);
}

}  // namespace qv
