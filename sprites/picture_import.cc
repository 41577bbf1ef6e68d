#include "sprites/picture_import.h"

#include <array>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace qv::sprites {
namespace {

// A pixel of the band: its colour number, or one of these.
constexpr std::uint8_t kTransparent = 0x40, kRefused = 0x80;

constexpr char kDigits[] = "0123456789ABCDEF";

// What each pixel value is taken as: a colour number, kTransparent or kRefused. A picture
// holds few pixel values, mostly in runs: the last one's verdict and those of 2^kBits values
// at a time are kept.
class PixelVerdicts {
 public:
  explicit PixelVerdicts(const std::vector<Rgb>& colours) : known_(std::size_t{1} << kBits) {
    for (int value = 0; value < 256; ++value) {
      const std::optional<std::uint8_t> v = IntensityOf(static_cast<std::uint8_t>(value));
      intensity_[static_cast<std::size_t>(value)] = v ? *v : kNoIntensity;
    }
    for (const Rgb& c : colours) {
      packed_.push_back(std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 | c.blue);
    }
  }

  // A pixel's 4 samples (8 or 16 bits), `value` them packed.
  template <typename Sample>
  std::uint8_t Of(std::uint64_t value, const Sample* p) {
    if (value == last_.value && last_.valid) return last_.colour;
    Known& known = known_[(value * 0x9E3779B97F4A7C15u) >> (64 - kBits)];
    if (!known.valid || known.value != value) {
      const std::uint16_t wide[4] = {Wide(p[0]), Wide(p[1]), Wide(p[2]), Wide(p[3])};
      known = {value, Judge(wide), true};
    }
    last_ = known;
    return known.colour;
  }

  // A sample as PictureReader::ReadRow gives it.
  static std::uint16_t Wide(std::uint8_t sample) {
    return static_cast<std::uint16_t>(sample * 257);
  }
  static std::uint16_t Wide(std::uint16_t sample) { return sample; }

 private:
  static constexpr int kBits = 8;
  static constexpr std::uint8_t kNoIntensity = 0xFF;
  struct Known {
    std::uint64_t value = 0;
    std::uint8_t colour = 0;
    bool valid = false;
  };

  std::uint8_t Judge(const std::uint16_t* p) const {
    if (p[3] == 0) return kTransparent;
    if (p[3] != 0xFFFF) return kRefused;
    const std::uint32_t rgb = Rendered(p[0]) << 16 | Rendered(p[1]) << 8 | Rendered(p[2]);
    std::size_t n = 0;
    while (n < packed_.size() && packed_[n] != rgb) ++n;
    return n < packed_.size() ? static_cast<std::uint8_t>(n) : kRefused;
  }

  // The intensity a 16-bit sample renders, or kNoIntensity.
  std::uint32_t Rendered(std::uint16_t sample) const {
    if ((sample >> 8) != (sample & 0xFF)) return kNoIntensity;  // not an 8-bit value * 257
    return intensity_[sample & 0xFF];
  }

  std::array<std::uint8_t, 256> intensity_{};
  std::vector<std::uint32_t> packed_;  // the colours' intensities, packed as Judge packs them
  std::vector<Known> known_;
  Known last_;
};

// Reads the picture's next row, as `Sample`s, into the band's row `out`: each pixel's verdict.
template <typename Sample>
void ReadBandRow(PictureReader& picture, std::vector<Sample>& row, PixelVerdicts& verdicts, int y,
                 std::uint8_t* out, ImportFaults& faults) {
  if constexpr (sizeof(Sample) == 1) {
    picture.ReadNarrowRow(row);
  } else {
    picture.ReadRow(row);
  }
  const std::size_t width = row.size() / 4;
  for (std::size_t x = 0; x < width; ++x) {
    const Sample* p = row.data() + x * 4;
    Sample samples[4];
    std::memcpy(samples, p, sizeof samples);
    std::uint64_t value = 0;
    std::memcpy(&value, samples, sizeof samples);
    const std::uint8_t colour = verdicts.Of(value, p);
    out[x] = colour;
    if (colour != kRefused) continue;
    if (faults.pixels.size() < kListedPixelFaults) {
      faults.pixels.push_back({static_cast<int>(x),
                               y,
                               {PixelVerdicts::Wide(p[0]), PixelVerdicts::Wide(p[1]),
                                PixelVerdicts::Wide(p[2]), PixelVerdicts::Wide(p[3])}});
    }
    ++faults.pixel_count;
  }
}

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
  PixelVerdicts verdicts(colours);
  const auto width = static_cast<std::size_t>(facts.width);
  const int across = facts.width / cell.width, down = facts.height / cell.height;
  // An 8-bit picture is read as 8 bits, the others as 16.
  const bool narrow = facts.bit_depth == 8;
  std::vector<std::uint8_t> narrow_row(narrow ? width * 4 : 0);
  std::vector<std::uint16_t> wide_row(narrow ? 0 : width * 4);
  std::vector<std::uint8_t> band(width * static_cast<std::size_t>(cell.height));
  std::vector<std::string> rows(static_cast<std::size_t>(cell.height),
                                std::string(static_cast<std::size_t>(cell.width), '0'));
  ImportFaults faults;
  for (int band_row = 0; band_row < down; ++band_row) {
    for (int dy = 0; dy < cell.height; ++dy) {
      std::uint8_t* out = band.data() + static_cast<std::size_t>(dy) * width;
      const int y = band_row * cell.height + dy;
      if (narrow) {
        ReadBandRow(picture, narrow_row, verdicts, y, out, faults);
      } else {
        ReadBandRow(picture, wide_row, verdicts, y, out, faults);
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
