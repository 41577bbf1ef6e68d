#include "sprites/picture_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "common/platform/utf8_file.h"

namespace qv::sprites {

namespace {

std::uint32_t BigEndian(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

class Crc32 {
 public:
  Crc32() {
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table_[n] = c;
    }
  }
  std::uint32_t Update(std::uint32_t crc, const std::uint8_t* data, std::size_t size) const {
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) crc = table_[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
  }

 private:
  std::array<std::uint32_t, 256> table_{};
};

}  // namespace

void CheckPngChunks(std::FILE* file) {
  const auto read = [&](std::uint8_t* data, std::size_t size) {
    if (std::fread(data, 1, size, file) == size) return;
    throw std::runtime_error(std::ferror(file) ? std::strerror(errno) : kPictureTruncated);
  };
  std::fseek(file, 8, SEEK_SET);  // past the signature
  const Crc32 crc32;
  std::vector<std::uint8_t> buffer(64 * 1024);
  for (;;) {
    std::uint8_t head[8];  // length and type
    read(head, sizeof head);
    std::uint32_t left = BigEndian(head);
    if (left > 0x7FFFFFFFu) {
      throw std::runtime_error("the PNG picture is corrupt (a chunk's length is too large)");
    }
    std::uint32_t crc = crc32.Update(0, head + 4, 4);
    while (left > 0) {
      const std::size_t take = std::min<std::size_t>(left, buffer.size());
      read(buffer.data(), take);
      crc = crc32.Update(crc, buffer.data(), take);
      left -= static_cast<std::uint32_t>(take);
    }
    std::uint8_t stored[4];
    read(stored, sizeof stored);
    const std::string type(reinterpret_cast<const char*>(head + 4), 4);
    if (BigEndian(stored) != crc) {
      throw std::runtime_error("the PNG picture is corrupt (" + type + ": CRC error)");
    }
    if (type == "IEND") return;
  }
}

bool WithinPictureLimits(std::uint32_t width, std::uint32_t height) {
  return width <= static_cast<std::uint32_t>(kMaxPictureSide) &&
         height <= static_cast<std::uint32_t>(kMaxPictureSide) &&
         std::int64_t{width} * height <= kMaxPicturePixels;
}

std::string PictureBeyondLimits(std::uint32_t width, std::uint32_t height) {
  return "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels; qvsprites reads pictures of at most " + std::to_string(kMaxPicturePixels) +
         " pixels and " + std::to_string(kMaxPictureSide) + " a side";
}

std::unique_ptr<PictureReader> OpenPicture(const std::string& path) {
  std::FILE* file = OpenForReading(path);
  if (!file) throw std::runtime_error(std::strerror(errno));
  return ReadPicture(file);
}

}  // namespace qv::sprites
