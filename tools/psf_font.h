#ifndef QV_TOOLS_PSF_FONT_H_
#define QV_TOOLS_PSF_FONT_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace qv {

using Glyph8x16 = std::array<std::uint8_t, 16>;
using Glyph8x8 = std::array<std::uint8_t, 8>;

// A font in the order of code page 437: glyph c shows code c.
struct Cp437Font {
  std::array<Glyph8x16, 256> glyphs{};
};

// Reads an 8 x 16 console font in PSF1 or PSF2 form, gzip-compressed or not, and picks for
// each code of code page 437 the glyph that the font's Unicode table gives for that code's
// character. A code whose character the font lacks gets the glyph of '?', or a blank when
// there is none. A font without a Unicode table is taken to be in code page 437 order.
// Returns a short cause instead (without the path) when the file cannot be read, is no PSF
// font, or its glyphs are not 8 x 16.
std::variant<Cp437Font, std::string> ReadPsfFont(const std::string& path);

// The 8 x 8 glyph made from an 8 x 16 one: each row is the OR of a pair of rows. ORing
// rather than picking every other row keeps one-pixel strokes of either row, so no
// horizontal line of a letter disappears; two strokes one row apart merge, which at this
// size reads better than a gap.
Glyph8x8 FoldGlyph(const Glyph8x16& glyph);

// The C++ source defining kFont8x16, kFont8x8 and kFontFound (common/screen/bitmap_font.h) from
// `font`, or blank glyphs and kFontFound = false when there is none. `origin` names the
// font file in the source's heading comment.
std::string FontSource(const Cp437Font* font, std::string_view origin);

}  // namespace qv

#endif  // QV_TOOLS_PSF_FONT_H_
