#include "sprites/picture_import.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace qv::sprites {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// What a pixel is taken as: its colour digit ('0' where it has none), and whether it holds
// a shape (kShows: it is not transparent) or is refused (kRefuses).
constexpr std::uint8_t kShows = 1, kRefuses = 2;
struct Verdict {
  char digit = '0';
  std::uint8_t flags = 0;
};

// The verdicts on pixel values. A picture holds few pixel values, mostly in runs: the
// verdicts on 2^kBits values at a time are kept, by the value, each with the value packed
// (Pack).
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
  Verdict start() const { return start_; }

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
  Verdict Of(std::uint64_t value, const Sample* p) {
    Known& known = known_[(value * 0x9E3779B97F4A7C15u) >> (64 - kBits)];
    if (known.value != value) {
      const std::uint16_t wide[4] = {Wide(p[0]), Wide(p[1]), Wide(p[2]), Wide(p[3])};
      known = {value, Judge(wide)};
    }
    return known.verdict;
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
    Verdict verdict;
  };

  // Fully transparent, or opaque in one of the colours (the lower number of two alike).
  Verdict Judge(const std::uint16_t* p) const {
    if (p[3] == 0) return {};
    const Verdict refused{'0', kShows | kRefuses};
    if (p[3] != 0xFFFF) return refused;
    const std::uint32_t rgb = Rendered(p[0]) << 16 | Rendered(p[1]) << 8 | Rendered(p[2]);
    std::size_t n = 0;
    while (n < packed_.size() && packed_[n] != rgb) ++n;
    return n < packed_.size() ? Verdict{kDigits[n], kShows} : refused;
  }

  // The intensity a 16-bit sample renders, or kNoIntensity.
  std::uint32_t Rendered(std::uint16_t sample) const {
    if ((sample >> 8) != (sample & 0xFF)) return kNoIntensity;  // not an 8-bit value * 257
    return intensity_[sample & 0xFF];
  }

  std::array<std::uint8_t, 256> intensity_{};
  std::vector<std::uint32_t> packed_;  // the colours' intensities, packed as Judge packs them
  std::array<Known, std::size_t{1} << kBits> known_;
  Verdict start_;
};

// Reads the picture's next row, as `Sample`s, into the band's row of digits `out`, and
// adds each cell's pixels' flags to its `cell_flags`; a refused pixel is told in `faults`.
template <typename Sample>
void ReadBandRow(PictureReader& picture, std::vector<Sample>& row, int cell_width,
                 PixelVerdicts& verdicts, int y, char* out, std::uint8_t* cell_flags,
                 ImportFaults& faults) {
  if constexpr (sizeof(Sample) == 1) {
    picture.ReadNarrowRow(row);
  } else {
    picture.ReadRow(row);
  }
  const std::size_t across = row.size() / 4 / static_cast<std::size_t>(cell_width);
  // A run of one value is judged once.
  std::uint64_t last = PixelVerdicts::kStart;
  Verdict verdict = verdicts.start();
  const Sample* p = row.data();
  for (std::size_t column = 0; column < across; ++column) {
    std::uint8_t flags = 0;
    for (int dx = 0; dx < cell_width; ++dx) {
      const std::uint64_t value = PixelVerdicts::Pack(p + dx * 4);
      if (value != last) {
        last = value;
        verdict = verdicts.Of(value, p + dx * 4);
      }
      out[dx] = verdict.digit;
      flags |= verdict.flags;
    }
    cell_flags[column] |= flags;
    if (flags & kRefuses) {
      // Seldom: the cell's refused pixels of the row are found again, in order.
      for (int dx = 0; dx < cell_width; ++dx) {
        const Sample* q = p + dx * 4;
        if (!(verdicts.Of(PixelVerdicts::Pack(q), q).flags & kRefuses)) continue;
        if (faults.pixels.size() < kListedPixelFaults) {
          faults.pixels.push_back({static_cast<int>(column) * cell_width + dx,
                                   y,
                                   {PixelVerdicts::Wide(q[0]), PixelVerdicts::Wide(q[1]),
                                    PixelVerdicts::Wide(q[2]), PixelVerdicts::Wide(q[3])}});
        }
        ++faults.pixel_count;
      }
    }
    p += cell_width * 4;
    out += cell_width;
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
  // The band of cells' rows: its digits, and each cell's flags.
  std::vector<char> band(width * static_cast<std::size_t>(cell.height));
  std::vector<std::uint8_t> cell_flags(static_cast<std::size_t>(across));
  std::vector<std::string> rows(static_cast<std::size_t>(cell.height),
                                std::string(static_cast<std::size_t>(cell.width), '0'));
  ImportFaults faults;
  for (int band_row = 0; band_row < down; ++band_row) {
    std::fill(cell_flags.begin(), cell_flags.end(), 0);
    for (int dy = 0; dy < cell.height; ++dy) {
      char* out = band.data() + static_cast<std::size_t>(dy) * width;
      const int y = band_row * cell.height + dy;
      if (narrow) {
        ReadBandRow(picture, narrow_row, cell.width, verdicts, y, out, cell_flags.data(), faults);
      } else {
        ReadBandRow(picture, wide_row, cell.width, verdicts, y, out, cell_flags.data(), faults);
      }
    }
    for (int column = 0; column < across; ++column) {
      const int position = band_row * across + column;
      const std::uint8_t flags = cell_flags[static_cast<std::size_t>(column)];
      if (!(flags & kShows)) continue;
      // Below the lowest --first, 32-bit arithmetic cannot overflow here.
      const std::int64_t number = std::int64_t{first} + position;
      if (number >= kEndSentinel) {
        if (faults.numbering_count++ == 0) faults.numbering_position = position;
        continue;
      }
      if ((flags & kRefuses) || faults.any()) continue;
      for (int dy = 0; dy < cell.height; ++dy) {
        std::memcpy(rows[static_cast<std::size_t>(dy)].data(),
                    band.data() + static_cast<std::size_t>(dy) * width +
                        static_cast<std::size_t>(column) * cell.width,
                    static_cast<std::size_t>(cell.width));
      }
      shape(static_cast<int>(number), rows);
    }
  }
  return faults;
}

}  // namespace qv::sprites
