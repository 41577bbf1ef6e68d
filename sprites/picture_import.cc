#include "sprites/picture_import.h"

#include <array>
#include <optional>
#include <stdexcept>

namespace qv::sprites {
namespace {

// A pixel of the band: its colour number, or one of these.
constexpr std::uint8_t kTransparent = 0x40, kRefused = 0x80;

constexpr char kDigits[] = "0123456789ABCDEF";

// The verdicts kept: one for each of 2^kVerdictBits pixel values at a time.
constexpr int kVerdictBits = 8;

}  // namespace

ImportFaults ImportPicture(PictureReader& picture, const Cell& cell, int first,
                           const std::vector<Rgb>& colours, const ShapeSink& shape) {
  const PictureFacts& facts = picture.facts();
  if (facts.width % cell.width != 0 || facts.height % cell.height != 0) {
    throw std::runtime_error(
        "the picture is " + std::to_string(facts.width) + " x " + std::to_string(facts.height) +
        " pixels, which is not a whole number of " + cell.name + " cells (" +
        std::to_string(cell.width) + " x " + std::to_string(cell.height) + ") across and down");
  }
  // Each 16-bit sample as the intensity it renders, or kNoIntensity; the colours as
  // intensities, packed for a quick comparison with a pixel's.
  constexpr std::uint8_t kNoIntensity = 0xFF;
  std::array<std::uint8_t, 256> intensity{};
  for (int value = 0; value < 256; ++value) {
    const std::optional<std::uint8_t> v = IntensityOf(static_cast<std::uint8_t>(value));
    intensity[static_cast<std::size_t>(value)] = v ? *v : kNoIntensity;
  }
  const auto intensity_of = [&](std::uint16_t sample) -> std::uint32_t {
    if ((sample >> 8) != (sample & 0xFF)) return kNoIntensity;  // not an 8-bit value * 257
    return intensity[sample & 0xFF];
  };
  std::vector<std::uint32_t> packed;
  for (const Rgb& c : colours) {
    packed.push_back(std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 | c.blue);
  }
  const auto width = static_cast<std::size_t>(facts.width);
  const int across = facts.width / cell.width, down = facts.height / cell.height;
  std::vector<std::uint16_t> row(width * 4);
  std::vector<std::uint8_t> band(width * static_cast<std::size_t>(cell.height));
  std::vector<std::string> rows(static_cast<std::size_t>(cell.height),
                                std::string(static_cast<std::size_t>(cell.width), '0'));
  struct Verdict {
    std::uint64_t pixel = 0;
    std::uint8_t colour = 0;  // its colour number, or kRefused
    bool valid = false;
  };
  std::vector<Verdict> verdicts(std::size_t{1} << kVerdictBits);
  ImportFaults faults;
  for (int band_row = 0; band_row < down; ++band_row) {
    for (int dy = 0; dy < cell.height; ++dy) {
      picture.ReadRow(row);
      std::uint8_t* out = band.data() + static_cast<std::size_t>(dy) * width;
      for (std::size_t x = 0; x < width; ++x) {
        const std::uint16_t* p = row.data() + x * 4;
        if (p[3] == 0) {
          out[x] = kTransparent;
          continue;
        }
        // A picture holds few colours, mostly in runs: each pixel value's verdict is kept.
        const std::uint64_t value = std::uint64_t{p[0]} << 48 | std::uint64_t{p[1]} << 32 |
                                    std::uint64_t{p[2]} << 16 | p[3];
        Verdict& known = verdicts[(value * 0x9E3779B97F4A7C15u) >> (64 - kVerdictBits)];
        if (!known.valid || known.pixel != value) {
          const std::uint32_t rgb =
              intensity_of(p[0]) << 16 | intensity_of(p[1]) << 8 | intensity_of(p[2]);
          std::size_t n = 0;
          if (p[3] == 0xFFFF) {
            while (n < packed.size() && packed[n] != rgb) ++n;
          } else {
            n = packed.size();
          }
          known = {value, n < packed.size() ? static_cast<std::uint8_t>(n) : kRefused, true};
        }
        out[x] = known.colour;
        if (known.colour != kRefused) continue;
        if (faults.pixels.size() < kListedPixelFaults) {
          faults.pixels.push_back(
              {static_cast<int>(x), band_row * cell.height + dy, {p[0], p[1], p[2], p[3]}});
        }
        ++faults.pixel_count;
      }
    }
    for (int column = 0; column < across; ++column) {
      const int position = band_row * across + column;
      bool holds_shape = false, refused = false;
      for (int dy = 0; dy < cell.height; ++dy) {
        const std::uint8_t* in = band.data() + static_cast<std::size_t>(dy) * width +
                                 static_cast<std::size_t>(column) * cell.width;
        std::string& digits = rows[static_cast<std::size_t>(dy)];
        for (int dx = 0; dx < cell.width; ++dx) {
          const std::uint8_t v = in[dx];
          holds_shape |= v != kTransparent;
          refused |= v == kRefused;
          digits[static_cast<std::size_t>(dx)] = v < 16 ? kDigits[v] : '0';
        }
      }
      if (!holds_shape) continue;
      // Below the lowest --first, 32-bit arithmetic cannot overflow here.
      const std::int64_t number = std::int64_t{first} + position;
      if (number >= kEndSentinel) {
        if (faults.numbering_count++ == 0) faults.numbering_position = position;
        continue;
      }
      if (!refused && !faults.any()) shape(static_cast<int>(number), rows);
    }
  }
  return faults;
}

}  // namespace qv::sprites
