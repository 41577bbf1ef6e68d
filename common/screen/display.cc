#include "common/screen/display.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

#include "common/platform/simd.h"
#include "common/runtime/run_time_error.h"
#include "common/screen/vga_palette.h"

namespace qv {
namespace {

constexpr ModeGeometry kTextGeometry{false, 640, 400, 80, 25, 8, 16, 1, 8, 16, 7, 24};
constexpr ModeGeometry kTwoColourGeometry{true, 640, 480, 80, 30, 8, 16, 1, 1, 2, 1, 29};
constexpr ModeGeometry kSixteenColourGeometry{true, 640, 480, 80, 30, 8, 16, 4, 1, 16, 15, 29};
constexpr ModeGeometry kTwoFiftySixGeometry{true, 320, 200, 40, 25, 8, 8, 1, 8, 256, 15, 24};

// For a colour number, its bits 0 to 3 (one for each plane) as bit 0 of bytes 0 to 3.
constexpr std::array<std::uint32_t, 256> kPlaneBits = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t c = 0; c < 256; ++c) {
    for (int plane = 0; plane < 4; ++plane) table[c] |= ((c >> plane) & 1u) << (8 * plane);
  }
  return table;
}();

// The plane rows of one pixel row of `w` pixels (colour numbers below 16) into `out`, each
// `plane_row` bytes long, plane 0 first. Eight pixels make one byte of every plane row:
// their plane bits, spread one to a byte by kPlaneBits, are shifted in side by side.
template <int kPlanes>
void PlaneRows(const std::uint8_t* pixels, int w, std::size_t plane_row, std::uint8_t* out) {
  // Every plane at once, unrolled: the planes' offsets and shifts are constants.
  const auto each_plane = [](auto&& f) {
    [&]<int... kPlane>(std::integer_sequence<int, kPlane...>) {
      (f(std::integral_constant<int, kPlane>{}), ...);
    }
    (std::make_integer_sequence<int, kPlanes>{});
  };
  const auto put = [&](std::uint32_t bytes, int i) {
    each_plane([&](auto plane) {
      out[static_cast<std::size_t>(plane()) * plane_row + static_cast<std::size_t>(i / 8)] =
          static_cast<std::uint8_t>(bytes >> (8 * plane()));
    });
  };
  const auto bits = [&](int i, int shift) { return kPlaneBits[pixels[i]] << shift; };
  int i = 0;
#if QV_SSE2
  // Sixteen pixels at a time: a plane's bit moved to the top of each byte, whose sixteen top
  // bits one instruction gathers. The gathered bits come first pixel lowest, so each group of
  // eight pixels is put in reverse order first (words reversed, then the bytes of each word).
  for (; i + 16 <= w; i += 16) {
    __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
    row = _mm_shufflehi_epi16(_mm_shufflelo_epi16(row, _MM_SHUFFLE(0, 1, 2, 3)),
                              _MM_SHUFFLE(0, 1, 2, 3));
    row = _mm_or_si128(_mm_slli_epi16(row, 8), _mm_srli_epi16(row, 8));
    each_plane([&](auto plane) {
      // Colour numbers below 16 shifted by at most 7 cannot reach the next byte's top bit.
      const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_slli_epi16(row, 7 - plane())));
      std::uint8_t* const plane_bytes =
          out + static_cast<std::size_t>(plane()) * plane_row + static_cast<std::size_t>(i / 8);
      plane_bytes[0] = static_cast<std::uint8_t>(mask);
      plane_bytes[1] = static_cast<std::uint8_t>(mask >> 8);
    });
  }
#endif
  for (; i + 8 <= w; i += 8) {
    // A tree of ORs rather than a chain of shifts: the eight look-ups overlap.
    put(((bits(i, 7) | bits(i + 1, 6)) | (bits(i + 2, 5) | bits(i + 3, 4))) |
            ((bits(i + 4, 3) | bits(i + 5, 2)) | (bits(i + 6, 1) | bits(i + 7, 0))),
        i);
  }
  if (i < w) {
    std::uint32_t bytes = 0;
    for (int k = 0; i + k < w; ++k) bytes |= bits(i + k, 7 - k);
    put(bytes, i);
  }
}

RunTimeError IllegalCall(std::string what) {
  return RunTimeError(ErrorCode::kIllegalFunctionCall, std::move(what));
}

}  // namespace

const ModeGeometry& GeometryOf(ScreenMode mode) {
  switch (mode) {
    case ScreenMode::kText:
      return kTextGeometry;
    case ScreenMode::kTwoColour:
      return kTwoColourGeometry;
    case ScreenMode::kSixteenColour:
      return kSixteenColourGeometry;
    case ScreenMode::kTwoFiftySix:
      return kTwoFiftySixGeometry;
  }
  return kSixteenColourGeometry;
}

std::optional<ScreenMode> ParseScreenMode(std::string_view text) {
  if (text == "3") return ScreenMode::kText;
  if (text == "11") return ScreenMode::kTwoColour;
  if (text == "12") return ScreenMode::kSixteenColour;
  if (text == "13") return ScreenMode::kTwoFiftySix;
  return std::nullopt;
}

std::vector<Rgb> DefaultPalette(ScreenMode mode) {
  const int colours = GeometryOf(mode).colours;
  if (colours == 2) return {Rgb{0, 0, 0}, Rgb{63, 63, 63}};
  std::vector<Rgb> palette(kStandardColours.begin(), kStandardColours.end());
  if (colours == 256) {
    // A grey ramp, then an even colour cube: close enough to the card's own table for a
    // picture, and colour numbers are what the programs store, not these values.
    constexpr std::array<std::uint8_t, 16> kGreys{0,  5,  8,  11, 14, 17, 20, 24,
                                                  28, 32, 36, 40, 45, 50, 56, 63};
    for (std::uint8_t g : kGreys) palette.push_back({g, g, g});
    for (int i = 32; i < 256; ++i) {
      const int k = i - 32;
      palette.push_back({static_cast<std::uint8_t>((k % 6) * 63 / 5),
                         static_cast<std::uint8_t>((k / 6 % 6) * 63 / 5),
                         static_cast<std::uint8_t>((k / 36 % 7) * 63 / 6)});
    }
  }
  return palette;
}

Display::Display(ScreenMode mode) : mode_(mode), geometry_(&GeometryOf(mode)) { SetMode(mode); }

void Display::SetMode(ScreenMode mode) {
  mode_ = mode;
  geometry_ = &GeometryOf(mode);
  palette_ = DefaultPalette(mode);
  pixels_.reset();
  cells_.assign(static_cast<std::size_t>(geometry_->columns) * geometry_->rows, ' ');
  printed_.assign(cells_.size(), false);
  cursor_row_ = cursor_column_ = 1;
  ++generation_;
}

void Display::SetPaletteColour(int index, std::int64_t value) {
  if (index < 0 || index >= geometry_->colours) {
    throw IllegalCall("palette entry " + std::to_string(index) + " is not in this mode");
  }
  const auto red = value & 0xFF, green = (value >> 8) & 0xFF, blue = (value >> 16) & 0xFF;
  if (value < 0 || value > 0x3F3F3F || red > 63 || green > 63 || blue > 63) {
    throw IllegalCall("colour value " + std::to_string(value) +
                      " is not red + 256 * green + 65536 * blue with intensities 0 to 63");
  }
  palette_[static_cast<std::size_t>(index)] = {static_cast<std::uint8_t>(red),
                                               static_cast<std::uint8_t>(green),
                                               static_cast<std::uint8_t>(blue)};
  ++generation_;
}

void Display::Clear() {
  pixels_.reset();
  std::fill(cells_.begin(), cells_.end(), ' ');
  std::fill(printed_.begin(), printed_.end(), false);
  cursor_row_ = cursor_column_ = 1;
  ++generation_;
}

void Display::Locate(int row, int column) {
  if (row < 1 || row > geometry_->rows || column < 1 || column > geometry_->columns) {
    throw IllegalCall("cursor position " + std::to_string(row) + "," + std::to_string(column) +
                      " is outside the text grid");
  }
  cursor_row_ = row;
  cursor_column_ = column;
}

std::size_t Display::CellIndex(int row, int column) const {
  return static_cast<std::size_t>(row - 1) * geometry_->columns + (column - 1);
}

void Display::Print(std::string_view text) {
  for (char c : text) {
    // The cursor may stand just past the last column; the next character wraps.
    if (cursor_column_ > geometry_->columns) LineEnd();
    cells_[CellIndex(cursor_row_, cursor_column_)] = c;
    printed_[CellIndex(cursor_row_, cursor_column_)] = true;
    ++cursor_column_;
  }
  LineEnd();
  ++generation_;
}

void Display::LineEnd() {
  cursor_column_ = 1;
  if (cursor_row_ < geometry_->scroll_bottom) {
    ++cursor_row_;
  } else {
    ScrollUp();
    cursor_row_ = geometry_->scroll_bottom;
  }
}

void Display::ScrollUp() {
  const auto columns = static_cast<std::size_t>(geometry_->columns);
  const auto bottom = static_cast<std::size_t>(geometry_->scroll_bottom);
  std::move(cells_.begin() + columns, cells_.begin() + bottom * columns, cells_.begin());
  std::fill(cells_.begin() + (bottom - 1) * columns, cells_.begin() + bottom * columns, ' ');
  std::move(printed_.begin() + columns, printed_.begin() + bottom * columns, printed_.begin());
  std::fill(printed_.begin() + (bottom - 1) * columns, printed_.begin() + bottom * columns, false);
  if (geometry_->graphics && pixels_) {
    // In a graphics mode the text is part of the picture, so the pixels scroll with it.
    const auto line = static_cast<std::size_t>(geometry_->width) * geometry_->cell_height;
    std::uint8_t* const pixels = pixels_.get();
    std::move(pixels + line, pixels + bottom * line, pixels);
    std::fill(pixels + (bottom - 1) * line, pixels + bottom * line, 0);
  }
}

void Display::SetPixel(int x, int y, int colour) {
  if (!geometry_->graphics) throw IllegalCall("pixel set in a text mode");
  if (x < 0 || y < 0 || x >= geometry_->width || y >= geometry_->height) return;
  std::uint8_t stored;
  if (geometry_->colours == 2) {
    stored = colour != 0 ? 1 : 0;
  } else {
    stored = static_cast<std::uint8_t>(colour & (geometry_->colours - 1));
  }
  PixelRow(y)[x] = stored;
  ++generation_;
}

void Display::SetPixelRow(int x, int y, std::span<const char> codes, const ColourTable& colour_of) {
  const auto colour = [&](char code) { return colour_of[static_cast<unsigned char>(code)]; };
  if (!geometry_->graphics) {
    if (std::any_of(codes.begin(), codes.end(),
                    [&](char code) { return colour(code) != kKeepPixel; })) {
      throw IllegalCall("pixel set in a text mode");
    }
    return;
  }
  if (y < 0 || y >= geometry_->height) return;
  // Only the part on the display is drawn.
  const int first = std::max(x, 0);
  const int last = std::min(x + static_cast<int>(codes.size()), geometry_->width);
  if (first >= last) return;
  std::uint8_t* const pixel = PixelRow(y) + first;
  const char* const code = codes.data() + (first - x);
  const auto n = static_cast<std::size_t>(last - first);
  if (geometry_->colours == 2) {
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t c = colour(code[i]);
      if (c != kKeepPixel) pixel[i] = c != 0 ? 1 : 0;
    }
  } else {
    const auto mask = static_cast<std::uint8_t>(geometry_->colours - 1);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t c = colour(code[i]);
      if (c != kKeepPixel) pixel[i] = c & mask;
    }
  }
  ++generation_;
}

void Display::FreePixels::operator()(std::uint8_t* pixels) const noexcept { std::free(pixels); }

void Display::MakePixelStore() {
  // Made when first drawn on: a run that only prints (the verifier) never pays for a store
  // of the whole display, and a clear before the next drawing costs nothing.
  // From calloc: a store of this size comes as fresh pages of zeros that the system hands
  // over only where a pixel is set, so that a run which draws a few cells in the corner
  // does not pay for clearing and faulting in the whole display.
  void* const store =
      std::calloc(static_cast<std::size_t>(geometry_->width) * geometry_->height, 1);
  if (store == nullptr) throw std::bad_alloc();
  pixels_.reset(static_cast<std::uint8_t*>(store));
}

std::uint8_t Display::Pixel(int x, int y) const {
  if (!pixels_ || x < 0 || y < 0 || x >= geometry_->width || y >= geometry_->height) {
    return 0;
  }
  return pixels_[static_cast<std::size_t>(y) * geometry_->width + x];
}

std::size_t Display::BlockSize(int w, int h) const {
  const auto plane_row = (static_cast<std::size_t>(w) * geometry_->bits_per_pixel + 7) / 8;
  return 4 + static_cast<std::size_t>(h) * geometry_->planes * plane_row;
}

std::size_t Display::Capture(int x1, int y1, int x2, int y2, std::span<std::uint8_t> out) const {
  if (!geometry_->graphics) throw IllegalCall("image capture in a text mode");
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x1 < 0 || y1 < 0 || x2 >= geometry_->width || y2 >= geometry_->height) {
    throw IllegalCall("capture rectangle outside the display");
  }
  const int w = x2 - x1 + 1, h = y2 - y1 + 1;
  const std::size_t size = BlockSize(w, h);
  if (size > out.size()) {
    throw IllegalCall("image block of " + std::to_string(size) + " bytes does not fit the " +
                      std::to_string(out.size()) + "-byte buffer");
  }
  const int bits = geometry_->bits_per_pixel;
  const unsigned width_field = static_cast<unsigned>(w * bits);
  out[0] = static_cast<std::uint8_t>(width_field & 0xFF);
  out[1] = static_cast<std::uint8_t>(width_field >> 8);
  out[2] = static_cast<std::uint8_t>(h & 0xFF);
  out[3] = static_cast<std::uint8_t>(h >> 8);
  if (!pixels_) {
    // Nothing drawn since the last clear: every plane bit and colour number is 0.
    std::fill(out.begin() + 4, out.begin() + static_cast<std::ptrdiff_t>(size), 0);
    return size;
  }
  std::size_t at = 4;
  const std::size_t plane_row = (static_cast<std::size_t>(w) * bits + 7) / 8;
  for (int y = y1; y <= y2; ++y) {
    // The rectangle lies inside the display (checked above), so a row can be read directly.
    const std::uint8_t* row = &pixels_[static_cast<std::size_t>(y) * geometry_->width + x1];
    if (bits == 8) {
      std::copy_n(row, w, out.begin() + static_cast<std::ptrdiff_t>(at));
      at += static_cast<std::size_t>(w);
      continue;
    }
    if (geometry_->planes == 4) {
      PlaneRows<4>(row, w, plane_row, out.data() + at);
    } else {
      PlaneRows<1>(row, w, plane_row, out.data() + at);
    }
    at += static_cast<std::size_t>(geometry_->planes) * plane_row;
  }
  return size;
}

char Display::Cell(int row, int column) const { return cells_[CellIndex(row, column)]; }

bool Display::CellPrinted(int row, int column) const { return printed_[CellIndex(row, column)]; }

}  // namespace qv
