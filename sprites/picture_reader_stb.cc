// PNG pictures read through stb_image, the well-kept single-header decoder the Windows build
// already takes its PNG writer from (Debian has no libpng built for MinGW). It reads every
// kind of PNG, 16-bit and interlaced ones included, but decodes a picture whole, and it does
// not check the chunks' CRCs: CheckPngChunks does, first.

#include <array>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "sprites/picture_reader.h"

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace qv::sprites {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t BigEndian(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

int ReadCallback(void* user, char* data, int size) {
  return static_cast<int>(
      std::fread(data, 1, static_cast<std::size_t>(size), static_cast<std::FILE*>(user)));
}

void SkipCallback(void* user, int n) { std::fseek(static_cast<std::FILE*>(user), n, SEEK_CUR); }

int EofCallback(void* user) { return std::feof(static_cast<std::FILE*>(user)); }

class StbPictureReader : public PictureReader {
 public:
  explicit StbPictureReader(std::FILE* file) : file_(file) {
    std::uint8_t head[33];
    const std::size_t got = std::fread(head, 1, sizeof head, file_);
    if (got < kSignature.size() || std::memcmp(head, kSignature.data(), kSignature.size()) != 0) {
      Fail("not a PNG picture");
    }
    if (got == sizeof head && std::memcmp(head + 12, "IHDR", 4) == 0) {
      const std::uint32_t width = BigEndian(head + 16), height = BigEndian(head + 20);
      if (!WithinPictureLimits(width, height)) Fail(PictureBeyondLimits(width, height));
      facts_.width = static_cast<int>(width);
      facts_.height = static_cast<int>(height);
      facts_.bit_depth = head[24] == 16 ? 16 : 8;
      facts_.interlaced = head[28] != 0;
    }
    try {
      CheckPngChunks(file_);
    } catch (const std::runtime_error& e) {
      Fail(e.what());
    }
    std::fseek(file_, 0, SEEK_SET);
    const stbi_io_callbacks callbacks{ReadCallback, SkipCallback, EofCallback};
    int width = 0, height = 0, channels = 0;
    if (facts_.bit_depth == 16) {
      stbi_us* pixels =
          stbi_load_16_from_callbacks(&callbacks, file_, &width, &height, &channels, 4);
      if (pixels) wide_.assign(pixels, pixels + std::size_t(width) * height * 4);
      stbi_image_free(pixels);
    } else {
      stbi_uc* pixels = stbi_load_from_callbacks(&callbacks, file_, &width, &height, &channels, 4);
      if (pixels) narrow_.assign(pixels, pixels + std::size_t(width) * height * 4);
      stbi_image_free(pixels);
    }
    if (wide_.empty() && narrow_.empty()) {
      Fail(std::string("the PNG picture is corrupt (") + stbi_failure_reason() + ")");
    }
    if (width != facts_.width || height != facts_.height) Fail("the PNG picture is corrupt");
    std::fclose(file_);
    file_ = nullptr;
  }

  ~StbPictureReader() override {
    if (file_) std::fclose(file_);
  }

  const PictureFacts& facts() const override { return facts_; }

  void ReadRow(std::span<std::uint16_t> rgba) override {
    const std::size_t at = static_cast<std::size_t>(next_row_++) * rgba.size();
    for (std::size_t i = 0; i < rgba.size(); ++i) {
      rgba[i] = wide_.empty() ? static_cast<std::uint16_t>(narrow_[at + i] * 257) : wide_[at + i];
    }
  }

  void Finish() override {}

 private:
  [[noreturn]] void Fail(const std::string& message) {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    throw std::runtime_error(message);
  }

  std::FILE* file_;
  PictureFacts facts_;
  std::vector<std::uint8_t> narrow_;
  std::vector<std::uint16_t> wide_;
  int next_row_ = 0;
};

}  // namespace

std::unique_ptr<PictureReader> ReadPicture(std::FILE* file) {
  return std::make_unique<StbPictureReader>(file);
}

}  // namespace qv::sprites
