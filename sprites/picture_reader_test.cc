#include "sprites/picture_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace qv::sprites {
namespace {

// The CRC-32 of PNG's chunks, bit by bit: a test's own, not the reader's.
std::uint32_t Crc(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const unsigned char c : bytes) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

std::string BigEndian(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

std::string Chunk(const std::string& type, const std::string& data) {
  return BigEndian(static_cast<std::uint32_t>(data.size())) + type + data +
         BigEndian(Crc(type + data));
}

// An 8-bit RGBA header of `width` x `height`.
std::string Header(std::uint32_t width, std::uint32_t height) {
  return Chunk("IHDR", BigEndian(width) + BigEndian(height) + std::string("\x08\x06\0\0\0", 5));
}

// What the chunks' check hands on: the bound it starts the image data with.
struct StartedWith : ImageDataCheck {
  void Start(std::uint64_t inflated_size) override { size = inflated_size; }
  void Take(std::uint64_t, std::span<const std::uint8_t>) override {}
  void Finish() override {}
  std::uint64_t size = ~std::uint64_t{0};
};

// Only the first header sets how far the image data may inflate, and never beyond the
// limits: a second header would otherwise raise the bound before the decoder refused the
// picture, and its data be inflated first.
TEST(CheckPngChunksTest, OnlyAFirstHeaderWithinTheLimitsBoundsTheImageData) {
  const std::uint64_t small = InflatedImageSize(16, 12, 8, 6, false);
  struct Case {
    const char* what;
    std::string chunks;
    std::uint64_t bound;
  };
  const Case cases[] = {
      {"one header", Header(16, 12), small},
      {"a second, larger header", Header(16, 12) + Header(16384, 1024), small},
      {"a header after another chunk", Chunk("tEXt", "a\0b") + Header(16, 12), small},
      {"a later header beyond the limits", Chunk("tEXt", "a\0b") + Header(16384, 16384), 0},
      {"a first header beyond the limits", Header(16384, 16384), 0},
      {"sides near 2^32", Header(0xFFFFFFF0u, 0xFFFFFFF0u), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + c.chunks +
                            Chunk("IDAT", std::string(4, '\0')) + Chunk("IEND", "");
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), std::fclose);
    ASSERT_TRUE(file);
    ASSERT_EQ(std::fwrite(png.data(), 1, png.size(), file.get()), png.size());
    StartedWith check;
    CheckPngChunks(file.get(), check);
    EXPECT_EQ(check.size, c.bound);
  }
}

}  // namespace
}  // namespace qv::sprites
