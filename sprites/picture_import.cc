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
// holds few pixel values, mostly in runs: the verdicts on 2^kBits values at a time are kept,
// by the value, each as the value packed (Pack) and its verdict.
class PixelVerdicts {
 public:
  // A value that no 8-bit pixel packs to: the 16-bit pixel of every sample 0xFFFF, whose
  // verdict every place holds at the start, so that no place needs telling apart as empty.
  static constexpr std::uint64_t kStart = ~std::uint64_t{0};

  explicit PixelVerdicts(const std::vector<Rgb>& colours) {
    for (int value = 0; value < 256; ++value) {
      const std::optional<std::uint8_t> v = IntensityOf(static_cast<std::uint8_t>(value));
      intensity_[static_cast<std::size_t>(value)] = v ? *v : kNoIntensity;
    }
    for (const Rgb& c : colours) {
      packed_.push_back(std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 | c.blue);
    }
    const std::uint16_t white[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    start_ = Judge(white);
    known_.fill({kStart, start_});
  }

  // The verdict on kStart.
  std::uint8_t start() const { return start_; }

  // A pixel's 4 samples as one value.
  static std::uint64_t Pack(const std::uint8_t* p) {
    std::uint32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
  }
  static std::uint64_t Pack(const std::uint16_t* p) {
    std::uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
  }

  // The verdict on the pixel `p`, `value` its Pack.
  template <typename Sample>
  std::uint8_t Of(std::uint64_t value, const Sample* p) {
    Known& known = known_[(value * 0x9E3779B97F4A7C15u) >> (64 - kBits)];
    if (known.value != value) {
      const std::uint16_t wide[4] = {Wide(p[0]), Wide(p[1]), Wide(p[2]), Wide(p[3])};
      known = {value, Judge(wide)};
    }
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
    std::uint64_t value;
    std::uint8_t colour;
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
  std::array<Known, std::size_t{1} << kBits> known_;
  std::uint8_t start_ = 0;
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
  // A run of one value is judged once.
  std::uint64_t last = PixelVerdicts::kStart;
  std::uint8_t colour = verdicts.start();
  for (std::size_t x = 0; x < width; ++x) {
    const Sample* p = row.data() + x * 4;
    const std::uint64_t value = PixelVerdicts::Pack(p);
    if (value != last) {
      last = value;
      colour = verdicts.Of(value, p);
    }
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

// For each pixel of the band: its colour digit, and whether it holds a shape (kShows) or
// is refused (kRefuses).
constexpr std::uint8_t kShows = 1, kRefuses = 2;
struct BandPixel {
  std::array<char, 256> digit{};
  std::array<std::uint8_t, 256> flags{};
  constexpr BandPixel() {
    for (int v = 0; v < 256; ++v) {
      digit[static_cast<std::size_t>(v)] = v < 16 ? kDigits[v] : '0';
      flags[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(
          (v != kTransparent ? kShows : 0) | (v == kRefused ? kRefuses : 0));
    }
  }
};
constexpr BandPixel kBandPixel;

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
      std::uint8_t flags = 0;
      for (int dy = 0; dy < cell.height; ++dy) {
        const std::uint8_t* in = band.data() + static_cast<std::size_t>(dy) * width +
                                 static_cast<std::size_t>(column) * cell.width;
        char* digits = rows[static_cast<std::size_t>(dy)].data();
        for (int dx = 0; dx < cell.width; ++dx) {
          flags |= kBandPixel.flags[in[dx]];
          digits[dx] = kBandPixel.digit[in[dx]];
        }
      }
      const bool holds_shape = flags & kShows, refused = flags & kRefuses;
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
