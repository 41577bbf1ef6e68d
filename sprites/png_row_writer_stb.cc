// PNG pictures written through stb_image_write, as the snapshots are on Windows. Its encoder
// takes a whole picture, so the rows are held until Finish.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <variant>
#include <vector>

#include "common/platform/replacement_file.h"
#include "sprites/png_row_writer.h"

#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace qv::sprites {

struct PngRowWriter::Encoder {
  std::unique_ptr<ReplacementFile> replacement;  // reset unfinished: the picture is removed
  int width = 0, height = 0, channels = 3;
  std::vector<std::uint8_t> pixels;
  bool failed = false;
  int error = 0;

  // stb_image_write calls this with the encoded bytes and takes no result back, so a short write
  // is remembered here for Finish to find, and whatever comes after it is dropped.
  static void Append(void* context, void* data, int size) {
    auto* e = static_cast<Encoder*>(context);
    const auto length = static_cast<std::size_t>(size);
    if (!e->failed && std::fwrite(data, 1, length, e->replacement->stream()) != length) {
      e->failed = true;
      e->error = errno;
    }
  }
};

PngRowWriter::PngRowWriter(const std::string& path, int width, int height, Channels channels)
    : encoder_(std::make_unique<Encoder>()) {
  Encoder& e = *encoder_;
  auto begun = NewReplacementFile(path);
  if (const auto* cause = std::get_if<std::string>(&begun)) throw std::runtime_error(*cause);
  e.replacement = std::move(std::get<std::unique_ptr<ReplacementFile>>(begun));
  e.width = width;
  e.height = height;
  // The enumerator's own value serves as the number of bytes per pixel.
  e.channels = static_cast<int>(channels);
  // The cast comes first so that the whole product is worked out in size_t: 320 x 200 x 3 reserves
  // 192000 bytes, and the rows then go in without moving the buffer.
  e.pixels.reserve(static_cast<std::size_t>(width) * height * e.channels);
}

PngRowWriter::~PngRowWriter() = default;

void PngRowWriter::WriteRow(std::span<const std::uint8_t> row) {
  // Rows lie end to end with no padding. Finish counts on that, and on `height` rows having been
  // added.
  encoder_->pixels.insert(encoder_->pixels.end(), row.begin(), row.end());
}

void PngRowWriter::Finish() {
  Encoder& e = *encoder_;
  // The last argument is the distance in bytes between rows: 320 pixels of 3 channels give 960. A
  // non-zero result speaks for the encoding alone, so failed writes are checked separately below.
  const bool encoded = stbi_write_png_to_func(Encoder::Append, &e, e.width, e.height, e.channels,
                                              e.pixels.data(), e.width * e.channels) != 0;
  if (!encoded) throw std::runtime_error("cannot encode the picture");
  if (e.failed) throw std::runtime_error(std::strerror(e.error));
  const auto put = e.replacement->PutInPlace();
  e.replacement.reset();
  if (const auto* cause = std::get_if<std::string>(&put)) throw std::runtime_error(*cause);
}

}  // namespace qv::sprites
