// Draws the shapes of a sprite definition file, enlarged, into a PNG: each record's image
// block decoded back into pixels and shown through the palette of the mode it was captured
// in, with colour 0 given the background colour value.
//
//   sprite_preview SPRITE_FILE OUT.png [BACKGROUND [MODE]]
//
// MODE is the display mode the definer ran in (11, 12 or 13; default 12), which the image
// blocks alone do not tell apart.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/display.h"
#include "common/png_file.h"
#include "common/vga_palette.h"

namespace {

constexpr int kZoom = 8;
constexpr int kGap = 8;
constexpr std::size_t kBufferBytes = 676;

struct Shape {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // colour numbers
};

// Decodes the block at the front of `block` as the mode lays it out.
Shape Decode(const std::array<std::uint8_t, kBufferBytes>& block, const qv::ModeGeometry& g) {
  Shape shape;
  const int field = block[0] | block[1] << 8;
  shape.width = field / g.bits_per_pixel;
  shape.height = block[2] | block[3] << 8;
  const int plane_row = (shape.width * g.bits_per_pixel + 7) / 8;
  if (4 + static_cast<std::size_t>(shape.height) * g.planes * plane_row > kBufferBytes) return {};
  shape.pixels.assign(static_cast<std::size_t>(shape.width) * shape.height, 0);
  std::size_t at = 4;
  for (int y = 0; y < shape.height; ++y) {
    for (int plane = 0; plane < g.planes; ++plane, at += static_cast<std::size_t>(plane_row)) {
      for (int x = 0; x < shape.width; ++x) {
        auto& pixel = shape.pixels[static_cast<std::size_t>(y) * shape.width + x];
        if (g.bits_per_pixel == 8) {
          pixel = block[at + static_cast<std::size_t>(x)];
        } else if (block[at + static_cast<std::size_t>(x / 8)] & (0x80 >> (x % 8))) {
          pixel |= static_cast<std::uint8_t>(1 << plane);
        }
      }
    }
  }
  return shape;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: sprite_preview SPRITE_FILE OUT.png [BACKGROUND [MODE]]\n");
    return 2;
  }
  const auto mode = qv::ParseScreenMode(argc > 4 ? argv[4] : "12");
  if (!mode || !qv::GeometryOf(*mode).graphics) {
    std::fprintf(stderr, "sprite_preview: MODE must be 11, 12 or 13\n");
    return 2;
  }
  qv::Display display(*mode);  // only for its palette
  if (argc > 3) display.SetPaletteColour(0, std::strtol(argv[3], nullptr, 10));
  const qv::ModeGeometry& g = display.geometry();

  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "sprite_preview: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<Shape> shapes;
  std::string line;
  while (std::getline(in, line) && line.size() < 200) {
    if (line == "99\r") break;  // the terminator line
    // Thirteen value lines of thirteen values each: the 676-byte buffer, four bytes a value.
    std::array<std::uint8_t, kBufferBytes> block{};
    for (std::size_t j = 0; j < 13 && std::getline(in, line) && line.size() < 200; ++j) {
      const char* at = line.c_str();
      for (std::size_t m = 0; m < 13; ++m) {
        char* end = nullptr;
        const auto v = static_cast<std::uint32_t>(std::strtol(at, &end, 10));
        for (std::size_t b = 0; b < 4; ++b) {
          block[(j * 13 + m) * 4 + b] = static_cast<std::uint8_t>(v >> (8 * b));
        }
        if (*end != ',') break;
        at = end + 1;
      }
    }
    if (Shape shape = Decode(block, g); !shape.pixels.empty()) shapes.push_back(std::move(shape));
  }
  if (shapes.empty()) {
    std::fprintf(stderr, "sprite_preview: no shapes in %s\n", argv[1]);
    return 1;
  }
  int width = kGap, height = 0;
  for (const Shape& s : shapes) {
    width += s.width * kZoom + kGap;
    height = std::max(height, s.height * kZoom + 2 * kGap);
  }
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3, 48);
  int left = kGap;
  for (const Shape& s : shapes) {
    for (int y = 0; y < s.height * kZoom; ++y) {
      for (int x = 0; x < s.width * kZoom; ++x) {
        const qv::Rgb c =
            display.palette(s.pixels[static_cast<std::size_t>(y / kZoom) * s.width + x / kZoom]);
        std::uint8_t* p = &rgb[(static_cast<std::size_t>(y + kGap) * width + left + x) * 3];
        p[0] = qv::ScaleIntensity(c.red), p[1] = qv::ScaleIntensity(c.green),
        p[2] = qv::ScaleIntensity(c.blue);
      }
    }
    left += s.width * kZoom + kGap;
  }
  const auto written = qv::WritePng(argv[2], rgb, width, height);
  if (const auto* cause = std::get_if<std::string>(&written)) {
    std::fprintf(stderr, "sprite_preview: %s: %s\n", argv[2], cause->c_str());
    return 1;
  }
  return 0;
}
