// PNG pictures read through stb_image, the well-kept single-header decoder the Windows build
// already takes its PNG writer from (Debian has no libpng built for MinGW). It reads every
// kind of PNG, 16-bit and interlaced ones included, but decodes a picture whole, and it does
// not check the chunks' CRCs: CheckPngChunks does, first, and bounds what the image data may
// inflate to.

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <span>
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

// The PNG file as stb_image is given it. Of a palette picture, stb_image would take an index
// beyond the palette for whatever its table holds there, unset; so it is given a palette in
// which entry i is (i, 0, 0) and no tRNS, and the picture's own colours and alphas are kept
// here, for the reader to look each index up and refuse one beyond them. Every other chunk
// passes as it is. The file has been checked up to its end chunk (CheckPngChunks).
class PngStream {
 public:
  // From the file's start.
  PngStream(std::FILE* file, bool indexed) : file_(file), indexed_(indexed) {}

  std::size_t Read(std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
      if (pending_at_ < pending_.size()) {
        const std::size_t take = std::min(size - done, pending_.size() - pending_at_);
        std::memcpy(data + done, pending_.data() + pending_at_, take);
        pending_at_ += take;
        done += take;
      } else if (passing_ > 0) {
        const std::size_t got =
            std::fread(data + done, 1, std::min<std::uint64_t>(size - done, passing_), file_);
        if (got == 0) break;
        passing_ -= got;
        done += got;
      } else if (!NextChunk()) {
        break;
      }
    }
    return done;
  }

  bool AtEnd() const { return ended_; }
  const std::vector<std::uint8_t>& colours() const { return colours_; }
  const std::vector<std::uint8_t>& alphas() const { return alphas_; }

 private:
  bool NextChunk() {
    std::uint8_t head[8];
    if (std::fread(head, 1, sizeof head, file_) != sizeof head) {
      ended_ = true;
      return false;
    }
    const std::uint32_t length = BigEndian(head);
    const bool palette = std::memcmp(head + 4, "PLTE", 4) == 0,
               alphas = std::memcmp(head + 4, "tRNS", 4) == 0;
    pending_.clear();
    pending_at_ = 0;
    if (!indexed_ || !(palette || alphas)) {
      pending_.assign(head, head + sizeof head);
      passing_ = std::uint64_t{length} + 4;  // its data and CRC
      return true;
    }
    std::vector<std::uint8_t>& kept = palette ? colours_ : alphas_;
    kept.resize(length);
    std::uint8_t crc[4];
    if (std::fread(kept.data(), 1, length, file_) != length ||
        std::fread(crc, 1, sizeof crc, file_) != sizeof crc) {
      ended_ = true;
      return false;
    }
    if (palette) {
      pending_ = {0, 0, 3, 0, 'P', 'L', 'T', 'E'};  // 768 bytes: 256 entries
      for (int i = 0; i < 256; ++i) pending_.insert(pending_.end(), {std::uint8_t(i), 0, 0});
      pending_.insert(pending_.end(), 4, 0);  // stb_image does not check CRCs
    }
    return true;
  }

  std::FILE* file_;
  bool indexed_;
  std::vector<std::uint8_t> pending_;
  std::size_t pending_at_ = 0;
  std::uint64_t passing_ = kSignature.size();  // bytes to pass from the file as they are
  bool ended_ = false;
  std::vector<std::uint8_t> colours_, alphas_;
};

int ReadCallback(void* user, char* data, int size) {
  return static_cast<int>(static_cast<PngStream*>(user)->Read(reinterpret_cast<std::uint8_t*>(data),
                                                              static_cast<std::size_t>(size)));
}

void SkipCallback(void* user, int n) {
  std::uint8_t scratch[4096];
  while (n > 0) {
    const std::size_t got =
        static_cast<PngStream*>(user)->Read(scratch, std::min<std::size_t>(sizeof scratch, n));
    if (got == 0) return;
    n -= static_cast<int>(got);
  }
}

int EofCallback(void* user) { return static_cast<PngStream*>(user)->AtEnd(); }

// The image data gathered, then inflated into a buffer of the picture's size, which
// stb_image refuses to grow: data that go on beyond the picture are refused after at most
// that many bytes, where stb_image's own decoder would inflate them to their end.
class InflatedSizeCheck : public ImageDataCheck {
 public:
  void Start(std::uint64_t inflated_size) override { size_ = inflated_size; }
  void Take(std::uint64_t, std::span<const std::uint8_t> data) override {
    if (data_.size() + data.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
      throw std::runtime_error(kImageDataBeyond);
    }
    data_.insert(data_.end(), data.begin(), data.end());
  }
  void Finish() override {
    // A header stb_image refuses, or a size beyond the limits, is told where it is read.
    if (size_ == 0 || size_ > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
      return;
    }
    std::vector<char> out(static_cast<std::size_t>(size_));
    if (stbi_zlib_decode_buffer(out.data(), static_cast<int>(out.size()),
                                reinterpret_cast<const char*>(data_.data()),
                                static_cast<int>(data_.size())) >= 0) {
      return;
    }
    if (std::strcmp(stbi_failure_reason(), "output buffer limit") == 0) {
      throw std::runtime_error(kImageDataBeyond);
    }
    // Any other fault stb_image tells again as it decodes.
  }

 private:
  std::uint64_t size_ = 0;
  std::vector<std::uint8_t> data_;
};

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
      InflatedSizeCheck image_data;
      CheckPngChunks(file_, image_data);
    } catch (const std::runtime_error& e) {
      Fail(e.what());
    }
    std::fseek(file_, 0, SEEK_SET);
    const bool indexed = got == sizeof head && head[25] == 3;
    PngStream stream(file_, indexed);
    const stbi_io_callbacks callbacks{ReadCallback, SkipCallback, EofCallback};
    int width = 0, height = 0, channels = 0;
    if (facts_.bit_depth == 16) {
      stbi_us* pixels =
          stbi_load_16_from_callbacks(&callbacks, &stream, &width, &height, &channels, 4);
      if (pixels) wide_.assign(pixels, pixels + std::size_t(width) * height * 4);
      stbi_image_free(pixels);
    } else {
      stbi_uc* pixels =
          stbi_load_from_callbacks(&callbacks, &stream, &width, &height, &channels, 4);
      if (pixels) narrow_.assign(pixels, pixels + std::size_t(width) * height * 4);
      stbi_image_free(pixels);
    }
    if (wide_.empty() && narrow_.empty()) {
      Fail(std::string("the PNG picture is corrupt (") + stbi_failure_reason() + ")");
    }
    if (width != facts_.width || height != facts_.height) Fail("the PNG picture is corrupt");
    if (indexed) LookUpColours(stream.colours(), stream.alphas());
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

  void ReadNarrowRow(std::span<std::uint8_t> rgba) override {
    if (!wide_.empty()) {
      PictureReader::ReadNarrowRow(rgba);
      return;
    }
    const std::size_t at = static_cast<std::size_t>(next_row_++) * rgba.size();
    std::copy_n(narrow_.begin() + static_cast<std::ptrdiff_t>(at), rgba.size(), rgba.begin());
  }

  void Finish() override {}

 private:
  // Each pixel's index, in its red, as the colour and alpha the picture gives it.
  void LookUpColours(const std::vector<std::uint8_t>& colours,
                     const std::vector<std::uint8_t>& alphas) {
    if (colours.empty() || colours.size() % 3 != 0 || colours.size() > 256 * 3) {
      Fail("the PNG picture is corrupt (PLTE: invalid)");
    }
    const std::size_t count = colours.size() / 3;
    if (alphas.size() > count) Fail("the PNG picture is corrupt (tRNS: invalid)");
    for (std::size_t at = 0; at < narrow_.size(); at += 4) {
      const std::size_t index = narrow_[at];
      if (index >= count) Fail(PaletteIndexBeyond(index, count));
      std::copy_n(colours.begin() + static_cast<std::ptrdiff_t>(index * 3), 3,
                  narrow_.begin() + static_cast<std::ptrdiff_t>(at));
      narrow_[at + 3] = index < alphas.size() ? alphas[index] : 255;
    }
  }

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

std::uint32_t ChunkCrc(std::uint32_t crc, std::span<const std::uint8_t> data) {
  // stb_image does not give its own: the table of the CRC's remainders, made once.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> remainders{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      remainders[n] = c;
    }
    return remainders;
  }();
  crc = ~crc;
  for (const std::uint8_t byte : data) crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::unique_ptr<PictureReader> ReadPicture(std::FILE* file) {
  return std::make_unique<StbPictureReader>(file);
}

}  // namespace qv::sprites
