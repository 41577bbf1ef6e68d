#include "tools/psf_font.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "common/screen/code_page_437.h"

namespace qv {
namespace {

constexpr std::uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr std::uint8_t kPsf1Mode512 = 0x01;
constexpr std::uint8_t kPsf1ModeHasTable = 0x02;
constexpr std::uint8_t kPsf1ModeHasSequences = 0x04;
constexpr std::uint8_t kPsf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr std::uint32_t kPsf2HasTable = 0x01;
// Far more than any console font has; keeps a damaged header from asking for gigabytes.
constexpr std::uint32_t kMaxGlyphs = 65536;
constexpr int kNoGlyph = -1;

struct GzCloser {
  void operator()(gzFile file) const { gzclose(file); }
};
using GzFile = std::unique_ptr<gzFile_s, GzCloser>;

bool ReadExact(gzFile file, void* buffer, std::size_t size) {
  return gzread(file, buffer, static_cast<unsigned>(size)) == static_cast<int>(size);
}

std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Collects, while the Unicode table streams by, which glyph shows each code page 437 code.
class GlyphChooser {
 public:
  GlyphChooser() { choice_.fill(kNoGlyph); }

  void Offer(char32_t code_point, int glyph) {
    for (std::size_t c = 0; c < 256; ++c) {
      if (kCodePage437[c] == code_point && choice_[c] == kNoGlyph) choice_[c] = glyph;
    }
    if (code_point == U'?' && question_ == kNoGlyph) question_ = glyph;
  }

  Cp437Font Pick(const std::vector<Glyph8x16>& glyphs) const {
    Cp437Font font;
    for (std::size_t c = 0; c < 256; ++c) {
      const int glyph = choice_[c] != kNoGlyph ? choice_[c] : question_;
      if (glyph != kNoGlyph) font.glyphs[c] = glyphs[static_cast<std::size_t>(glyph)];
    }
    return font;
  }

 private:
  std::array<int, 256> choice_;
  int question_ = kNoGlyph;
};

bool ReadGlyphs(gzFile file, std::uint32_t count, std::vector<Glyph8x16>& glyphs) {
  glyphs.resize(count);
  for (Glyph8x16& glyph : glyphs) {
    if (!ReadExact(file, glyph.data(), glyph.size())) return false;
  }
  return true;
}

// PSF1 table: per glyph, 16-bit little-endian code points up to 0xFFFF; after 0xFFFE come
// combining sequences, which a single code never needs.
bool ReadPsf1Table(gzFile file, std::uint32_t count, GlyphChooser& chooser) {
  for (std::uint32_t glyph = 0; glyph < count; ++glyph) {
    bool in_sequences = false;
    for (;;) {
      std::uint8_t bytes[2];
      if (!ReadExact(file, bytes, 2)) return false;
      const char32_t value = bytes[0] | (bytes[1] << 8);
      if (value == 0xFFFF) break;
      if (value == 0xFFFE) in_sequences = true;
      if (!in_sequences) chooser.Offer(value, static_cast<int>(glyph));
    }
  }
  return true;
}

// PSF2 table: per glyph, UTF-8 characters up to the byte 0xFF; 0xFE starts sequences.
bool ReadPsf2Table(gzFile file, std::uint32_t count, GlyphChooser& chooser) {
  for (std::uint32_t glyph = 0; glyph < count; ++glyph) {
    bool in_sequences = false;
    char32_t code = 0;
    int pending = 0;
    for (;;) {
      std::uint8_t byte;
      if (!ReadExact(file, &byte, 1)) return false;
      if (byte == 0xFF) break;
      if (byte == 0xFE) in_sequences = true;
      if (in_sequences) continue;
      if (byte < 0x80) {
        code = byte, pending = 0;
      } else if ((byte & 0xC0) == 0x80) {
        code = (code << 6) | (byte & 0x3F), --pending;
      } else {
        pending = (byte & 0xE0) == 0xC0 ? 1 : (byte & 0xF0) == 0xE0 ? 2 : 3;
        code = byte & (0x3F >> pending);
        continue;
      }
      if (pending == 0) chooser.Offer(code, static_cast<int>(glyph));
    }
  }
  return true;
}

Cp437Font Finish(const std::vector<Glyph8x16>& glyphs, bool has_table,
                 const GlyphChooser& chooser) {
  if (has_table) return chooser.Pick(glyphs);
  Cp437Font font;
  for (std::size_t c = 0; c < 256 && c < glyphs.size(); ++c) font.glyphs[c] = glyphs[c];
  return font;
}

void AppendHex(std::string& out, std::uint8_t byte) {
  constexpr char kDigits[] = "0123456789abcdef";
  out += "0x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 15];
}

template <std::size_t N>
void AppendTable(std::string& out, std::string_view name,
                 const std::array<std::array<std::uint8_t, N>, 256>& glyphs) {
  out += "const std::uint8_t " + std::string(name) + "[256][" + std::to_string(N) + "] = {\n";
  for (const auto& glyph : glyphs) {
    out += "    {";
    for (std::size_t i = 0; i < N; ++i) {
      if (i > 0) out += ", ";
      AppendHex(out, glyph[i]);
    }
    out += "},\n";
  }
  out += "};\n\n";
}

}  // namespace

std::variant<Cp437Font, std::string> ReadPsfFont(const std::string& path) {
  // gzopen reads a file that is not compressed as it stands.
  GzFile file(gzopen(path.c_str(), "rb"));
  if (!file) {
    return "cannot open the file";
  }
  std::uint8_t header[32];
  if (!ReadExact(file.get(), header, 4)) {
    return "file too short for a PSF font";
  }
  std::uint32_t count, width, height;
  bool has_table;
  std::uint32_t skip = 0;
  if (header[0] == kPsf1Magic[0] && header[1] == kPsf1Magic[1]) {
    count = (header[2] & kPsf1Mode512) ? 512 : 256;
    width = 8;
    height = header[3];
    has_table = (header[2] & (kPsf1ModeHasTable | kPsf1ModeHasSequences)) != 0;
  } else if (std::equal(header, header + 4, kPsf2Magic)) {
    if (!ReadExact(file.get(), header + 4, 28)) {
      return "PSF2 header cut short";
    }
    const std::uint32_t header_size = Le32(header + 8);
    has_table = (Le32(header + 12) & kPsf2HasTable) != 0;
    count = Le32(header + 16);
    height = Le32(header + 24);
    width = Le32(header + 28);
    if (header_size < 32 || Le32(header + 20) != height * ((width + 7) / 8)) {
      return "PSF2 header is inconsistent";
    }
    skip = header_size - 32;
  } else {
    return "not a PSF1 or PSF2 font";
  }
  if (width != 8 || height != 16) {
    return "glyphs are " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, not 8 x 16";
  }
  if (count == 0 || count > kMaxGlyphs) {
    return "implausible glyph count " + std::to_string(count);
  }
  for (; skip > 0; --skip) {
    std::uint8_t byte;
    if (!ReadExact(file.get(), &byte, 1)) break;
  }
  std::vector<Glyph8x16> glyphs;
  GlyphChooser chooser;
  if (skip > 0 || !ReadGlyphs(file.get(), count, glyphs) ||
      (has_table && !(header[0] == kPsf1Magic[0] ? ReadPsf1Table(file.get(), count, chooser)
                                                 : ReadPsf2Table(file.get(), count, chooser)))) {
    return "font data cut short";
  }
  return Finish(glyphs, has_table, chooser);
}

Glyph8x8 FoldGlyph(const Glyph8x16& glyph) {
  Glyph8x8 folded{};
  for (std::size_t row = 0; row < folded.size(); ++row) {
    folded[row] = glyph[2 * row] | glyph[2 * row + 1];
  }
  return folded;
}

std::string FontSource(const Cp437Font* font, std::string_view origin) {
  std::string out = "// Generated at build time by tools/font_embed from ";
  out += font ? std::string(origin) : std::string("no font (text is drawn as solid blocks)");
  out += ". Do not edit.\n\n#include \"common/screen/bitmap_font.h\"\n\nnamespace qv {\n\n";
  const Cp437Font blank;
  const Cp437Font& source = font ? *font : blank;
  std::array<Glyph8x8, 256> folded;
  for (std::size_t c = 0; c < 256; ++c) folded[c] = FoldGlyph(source.glyphs[c]);
  out += std::string("const bool kFontFound = ") + (font ? "true" : "false") + ";\n\n";
  AppendTable(out, "kFont8x16", source.glyphs);
  AppendTable(out, "kFont8x8", folded);
  out += "}  // namespace qv\n";
  return out;
}

}  // namespace qv
