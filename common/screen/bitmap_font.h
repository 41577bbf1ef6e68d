#ifndef QV_COMMON_SCREEN_BITMAP_FONT_H_
#define QV_COMMON_SCREEN_BITMAP_FONT_H_

#include <cstdint>

namespace qv {

// The built-in font, indexed by code page 437 code, generated at build time from a freely
// licensed PSF console font. Each glyph row is one byte, its leftmost pixel the most
// significant bit. The 8 x 8 glyphs (for the 320 x 200 mode) are folded from the 8 x 16 ones.
// When the build found no font, kFontFound is false and every glyph is blank.
extern const std::uint8_t kFont8x16[256][16];
extern const std::uint8_t kFont8x8[256][8];
extern const bool kFontFound;

}  // namespace qv

#endif  // QV_COMMON_SCREEN_BITMAP_FONT_H_
