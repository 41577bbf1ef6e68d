#include "definer/shape_rasteriser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "common/platform/simd.h"

namespace qv {
namespace {

// The colour number each character of a row string draws, or Display::kKeepPixel.
constexpr Display::ColourTable kColourOf = [] {
  Display::ColourTable table{};
  for (int c = 0; c < 256; ++c) {
    std::uint8_t colour = Display::kKeepPixel;
    const int upper = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
    if (c <= 32) {
      colour = 0;
    } else if (c >= '0' && c <= '9') {
      colour = static_cast<std::uint8_t>(c - '0');
    } else if (upper >= 'A' && upper <= 'F') {
      colour = static_cast<std::uint8_t>(upper - 'A' + 10);
    }
    table[static_cast<std::size_t>(c)] = colour;
  }
  return table;
}();

// Blanks, which draw colour number 0, for the positions a short row string lacks.
constexpr std::string_view kBlanks = "                                ";

// The widest row the direct path draws: the large cell's.
constexpr std::size_t kDirectWidth = 32;

// Sets each of `pixels` by the code at the same place of `codes` as kColourOf says, or leaves
// it; in the 2-colour mode every colour number but 0 sets 1, as the display stores it.
void DrawCodes(const char* codes, std::span<std::uint8_t> pixels, bool two_colour) {
  std::size_t i = 0;
#if QV_SSE2
  // Sixteen codes at a time, each rule of kColourOf as a comparison of unsigned bytes.
  const __m128i blank = _mm_set1_epi8(' '), nine = _mm_set1_epi8(9), five = _mm_set1_epi8(5);
  const __m128i digit_zero = _mm_set1_epi8('0'), small_a = _mm_set1_epi8('a');
  const __m128i case_bit = _mm_set1_epi8(0x20), ten = _mm_set1_epi8(10), one = _mm_set1_epi8(1);
  for (; i + 16 <= pixels.size(); i += 16) {
    const __m128i code = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + i));
    // 32 or less: colour 0.
    const __m128i low = _mm_cmpeq_epi8(_mm_max_epu8(code, blank), blank);
    // "0" to "9": their value.
    const __m128i digit = _mm_sub_epi8(code, digit_zero);
    const __m128i is_digit = _mm_cmpeq_epi8(_mm_min_epu8(digit, nine), digit);
    // "A" to "F" and "a" to "f" (and nothing else, with the case bit set): 10 to 15.
    const __m128i letter = _mm_sub_epi8(_mm_or_si128(code, case_bit), small_a);
    const __m128i is_letter = _mm_cmpeq_epi8(_mm_min_epu8(letter, five), letter);
    __m128i colour = _mm_or_si128(_mm_and_si128(is_digit, digit),
                                  _mm_and_si128(is_letter, _mm_add_epi8(letter, ten)));
    if (two_colour) colour = _mm_min_epu8(colour, one);
    const __m128i set = _mm_or_si128(low, _mm_or_si128(is_digit, is_letter));
    std::uint8_t* const at = pixels.data() + i;
    const __m128i kept = _mm_andnot_si128(set, _mm_loadu_si128(reinterpret_cast<__m128i*>(at)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at),
                     _mm_or_si128(_mm_and_si128(set, colour), kept));
  }
#endif
  for (; i < pixels.size(); ++i) {
    const std::uint8_t colour = kColourOf[static_cast<unsigned char>(codes[i])];
    if (colour == Display::kKeepPixel) continue;
    pixels[i] = two_colour && colour != 0 ? 1 : colour;
  }
}

// Any mode, any size: through the display's own row setter, which also fails in a text mode.
void DrawThroughDisplay(Display& display, const RowTable& rows, int width, int height) {
  const auto w = static_cast<std::size_t>(width);
  for (int y = 1; y <= height; ++y) {
    const std::string& row = rows[static_cast<std::size_t>(y)];
    const std::size_t present = std::min(row.size(), w);
    display.SetPixelRow(1, y, std::span<const char>(row.data(), present), kColourOf);
    for (std::size_t x = present; x < w; x += kBlanks.size()) {
      const std::size_t n = std::min(kBlanks.size(), w - x);
      display.SetPixelRow(static_cast<int>(x) + 1, y, std::span<const char>(kBlanks.data(), n),
                          kColourOf);
    }
  }
}

}  // namespace

void draw_shape(Display& display, const RowTable& rows, int width, int height) {
  const ModeGeometry& g = display.geometry();
  const auto w = static_cast<std::size_t>(width);
  if (!g.graphics || width < 1 || w > kDirectWidth || width >= g.width || height < 1 ||
      height >= g.height) {
    DrawThroughDisplay(display, rows, width, height);
    return;
  }
  // A cell in a graphics mode lies on the display: its rows are drawn straight into the
  // pixel store, a short row string going on with blanks.
  const bool two_colour = g.colours == 2;
  std::array<char, kDirectWidth> codes;
  for (int y = 1; y <= height; ++y) {
    const std::string& row = rows[static_cast<std::size_t>(y)];
    const char* from = row.data();
    // A row string holds at most the cell width's characters; only a shorter one is copied.
    if (row.size() < w) {
      std::memcpy(codes.data(), row.data(), row.size());
      std::fill(codes.begin() + static_cast<std::ptrdiff_t>(row.size()),
                codes.begin() + static_cast<std::ptrdiff_t>(w), ' ');
      from = codes.data();
    }
    DrawCodes(from, display.PixelsToSet(1, y, width), two_colour);
  }
}

void capture_cell(const Display& display, int width, int height, ImageBlockBuffer& buffer) {
  // Both corners are included: a 16 by 12 cell gives 17 by 13 pixels, with column 0 and row 0,
  // which draw_shape leaves alone.
  display.Capture(0, 0, width, height, buffer);
}

}  // namespace qv
