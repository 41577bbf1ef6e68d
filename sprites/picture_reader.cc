#include "sprites/picture_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/platform/utf8_file.h"

namespace qv::sprites {

namespace {

std::uint32_t BigEndian(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

}  // namespace

std::string PaletteIndexBeyond(std::size_t index, std::size_t colours) {
  return "the PNG picture is corrupt (a pixel's palette index " + std::to_string(index) +
         " is beyond its " + std::to_string(colours) + (colours == 1 ? " colour)" : " colours)");
}

std::uint64_t InflatedImageSize(std::uint32_t width, std::uint32_t height, int bit_depth,
                                int colour_type, bool interlaced) {
  int channels = 0;
  switch (colour_type) {
    case 0:
      channels = 1;
      break;
    case 2:
      channels = 3;
      break;
    case 3:
      channels = bit_depth <= 8 ? 1 : 0;
      break;
    case 4:
      channels = 2;
      break;
    case 6:
      channels = 4;
      break;
    default:
      break;
  }
  const int depths[] = {1, 2, 4, 8, 16};
  if (channels == 0 ||
      std::find(std::begin(depths), std::end(depths), bit_depth) == std::end(depths)) {
    return 0;
  }
  const auto rows = [&](std::uint64_t across, std::uint64_t down) -> std::uint64_t {
    if (across == 0 || down == 0) return 0;
    return down * (1 + (across * static_cast<std::uint64_t>(channels * bit_depth) + 7) / 8);
  };
  if (!interlaced) return rows(width, height);
  // The seven passes: their first column and row, and their steps across and down.
  constexpr int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                 {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  std::uint64_t size = 0;
  for (const auto& pass : kPasses) {
    const auto count = [](std::uint32_t side, int start, int step) -> std::uint64_t {
      return side > static_cast<std::uint32_t>(start) ? (side - start + step - 1) / step : 0;
    };
    size += rows(count(width, pass[0], pass[2]), count(height, pass[1], pass[3]));
  }
  return size;
}

void CheckPngChunks(std::FILE* file, ImageDataCheck& image_data) {
  const auto read = [&](std::uint8_t* data, std::size_t size) {
    if (std::fread(data, 1, size, file) == size) return;
    throw std::runtime_error(std::ferror(file) ? std::strerror(errno) : kPictureTruncated);
  };
  std::fseek(file, 8, SEEK_SET);  // past the signature
  std::vector<std::uint8_t> buffer(64 * 1024);
  std::string data_fault;
  std::uint64_t size = 0;  // what the image data inflate to, from the header
  std::uint64_t at = 8;    // the file's offset of what is read next
  bool started = false, headed = false;
  for (;;) {
    std::uint8_t head[8];  // length and type
    read(head, sizeof head);
    at += sizeof head;
    std::uint32_t left = BigEndian(head);
    if (left > 0x7FFFFFFFu) {
      throw std::runtime_error("the PNG picture is corrupt (a chunk's length is too large)");
    }
    const std::string type(reinterpret_cast<const char*>(head + 4), 4);
    // Only the first header sets what the data may inflate to: a second one, which every
    // decoder refuses, must not raise that bound before it is refused.
    const bool header = !headed && type == "IHDR" && left == 13, pixels = type == "IDAT";
    headed = headed || header;
    if (pixels && !started) {
      // Before any image data the header has been read (decoders refuse a picture whose
      // first chunk it is not).
      image_data.Start(size);
      started = true;
    }
    std::uint32_t crc = ChunkCrc(0, {head + 4, 4});
    while (left > 0) {
      const std::size_t take = std::min<std::size_t>(left, buffer.size());
      const std::uint64_t piece_at = at;
      read(buffer.data(), take);
      crc = ChunkCrc(crc, {buffer.data(), take});
      left -= static_cast<std::uint32_t>(take);
      at += take;
      if (header) {
        const std::uint8_t* h = buffer.data();
        const std::uint32_t width = BigEndian(h), height = BigEndian(h + 4);
        // Beyond the limits the picture is refused as such; its data are not inflated.
        size = WithinPictureLimits(width, height)
                   ? InflatedImageSize(width, height, h[8], h[9], h[12] != 0)
                   : 0;
      }
      // A fault the data show is told once the chunk's CRC holds: a damaged chunk is
      // refused as such, not for what it now holds. The rest of it is only read.
      if (pixels && data_fault.empty()) {
        try {
          image_data.Take(piece_at, {buffer.data(), take});
        } catch (const std::runtime_error& e) {
          data_fault = e.what();
        }
      }
    }
    std::uint8_t stored[4];
    read(stored, sizeof stored);
    at += sizeof stored;
    if (BigEndian(stored) != crc) {
      throw std::runtime_error("the PNG picture is corrupt (" + type + ": CRC error)");
    }
    if (!data_fault.empty()) throw std::runtime_error(data_fault);
    if (type == "IEND") {
      if (started) image_data.Finish();
      return;
    }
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
