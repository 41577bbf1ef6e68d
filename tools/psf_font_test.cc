/*
 * Builds PSF1 and PSF2 fonts byte by byte, writes them to a temporary directory and checks which
 * glyph ReadPsfFont assigns to a code, or which error text it returns. The glyphs carry their own
 * numbers in their first rows, so the expectations compare glyph numbers rather than pixels.
 * FoldGlyph and FontSource are tested directly on glyphs in memory.
 */
#include "tools/psf_font.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_directory.h"

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Glyph g of a test font: row 0 holds g's low byte, row 1 its high byte, row 15 a marker,
// so a test can tell which glyph was picked.
void AppendGlyphs(Bytes& out, int count) {
  for (int g = 0; g < count; ++g) {
    Glyph8x16 glyph{};
    glyph[0] = static_cast<std::uint8_t>(g & 0xFF);
    glyph[1] = static_cast<std::uint8_t>(g >> 8);
    glyph[15] = 0x81;
    out.insert(out.end(), glyph.begin(), glyph.end());
  }
}

// Reverses AppendGlyphs: rows 0x2C and 0x01 give 44 + 256 = 300. The marker in row 15 tells glyph
// 0, whose number rows are both zero, from a blank.
int GlyphNumber(const Glyph8x16& glyph) {
  if (glyph[15] != 0x81) return -1;  // blank: no glyph
  return glyph[0] | (glyph[1] << 8);
}

void AppendLe16(Bytes& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void AppendLe32(Bytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

class PsfFontTest : public ::testing::Test {
 protected:
  // Returns the full path. Writing the same name again replaces the file, which the loops over
  // several variants rely on.
  std::string Write(const std::string& name, const Bytes& bytes, bool compress) {
    const std::string path = temp_ / name;
    if (compress) {
      gzFile file = gzopen(path.c_str(), "wb");
      gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size()));
      gzclose(file);
    } else {
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    }
    return path;
  }

  // The framework builds a new fixture for each test, so each test gets its own directory, removed
  // with the fixture.
  qv::testing::TempDir temp_;
};

// A 512-glyph PSF1 font with a table: the code points offered after 0xFFFE belong to
// combining sequences and must not be taken as the glyph's own characters.
Bytes Psf1WithTable() {
  // Mode 0x03 sets both the 512-glyph bit and the table bit; 16 is the glyph height.
  Bytes font = {0x36, 0x04, 0x03, 16};
  AppendGlyphs(font, 512);
  for (int g = 0; g < 512; ++g) {
    if (g == 5) AppendLe16(font, 'A');
    if (g == 7) AppendLe16(font, '?');
    // One glyph may list several characters. U+2589 is not in code page 437, so offering it
    // changes no code.
    if (g == 300) AppendLe16(font, 0x2588), AppendLe16(font, 0x2589);
    if (g == 301) AppendLe16(font, 0xFFFE), AppendLe16(font, 'B'), AppendLe16(font, 0x0301);
    // Every glyph needs this terminator, even with no characters listed; without it the next
    // glyph's code points would be credited to this one.
    AppendLe16(font, 0xFFFF);
  }
  return font;
}

TEST_F(PsfFontTest, Psf1TableChoosesGlyphsAndFallsBackToQuestionMark) {
  for (bool compress : {true, false}) {
    SCOPED_TRACE(compress ? "gzip" : "plain");
    const auto read = ReadPsfFont(Write("psf1", Psf1WithTable(), compress));
    // The message is evaluated only when the assertion fails, and then the variant does hold the
    // string.
    ASSERT_TRUE(std::holds_alternative<Cp437Font>(read)) << std::get<std::string>(read);
    const Cp437Font* font = &std::get<Cp437Font>(read);
    EXPECT_EQ(GlyphNumber(font->glyphs['A']), 5);
    EXPECT_EQ(GlyphNumber(font->glyphs[0xDB]), 300);  // full block, U+2588
    EXPECT_EQ(GlyphNumber(font->glyphs['?']), 7);
    EXPECT_EQ(GlyphNumber(font->glyphs['B']), 7);  // only in a sequence
    // No table entry offers this code's character, so it falls back to the glyph of '?'.
    EXPECT_EQ(GlyphNumber(font->glyphs[0x01]), 7);
  }
}

// PSF2 with a longer header than the 32 bytes it defines, and UTF-8 table entries.
TEST_F(PsfFontTest, Psf2TableWithUtf8AndBlankFallback) {
  Bytes font = {0x72, 0xB5, 0x4A, 0x86};
  AppendLe32(font, 0);   // version
  AppendLe32(font, 36);  // header size
  AppendLe32(font, 1);   // has a table
  AppendLe32(font, 3);   // glyphs
  AppendLe32(font, 16);  // bytes per glyph
  AppendLe32(font, 16);  // height
  AppendLe32(font, 8);   // width
  // These four bytes stretch the header to 36. If the reader did not skip them, each glyph would
  // be read four bytes early, its marker would miss row 15 and GlyphNumber would return -1.
  AppendLe32(font, 0xDEADBEEF);
  AppendGlyphs(font, 3);
  // Glyph 1 lists two characters: 0xC3 leaves 0x03, and (0x03 << 6) | 0x29 is 0xE9, then comes
  // 'e'. Glyph 2 has the three-byte form of U+2591, and its 'a' follows the 0xFE that starts a
  // sequence.
  const Bytes table = {'x', 0xFF, 0xC3, 0xA9, 'e', 0xFF, 0xE2, 0x96, 0x91, 0xFE, 'a', 0xFF};
  font.insert(font.end(), table.begin(), table.end());
  const auto result = ReadPsfFont(Write("psf2", font, false));
  ASSERT_TRUE(std::holds_alternative<Cp437Font>(result)) << std::get<std::string>(result);
  const Cp437Font* read = &std::get<Cp437Font>(result);
  EXPECT_EQ(GlyphNumber(read->glyphs['x']), 0);
  EXPECT_EQ(GlyphNumber(read->glyphs[0x82]), 1);  // e acute
  EXPECT_EQ(GlyphNumber(read->glyphs['e']), 1);
  EXPECT_EQ(GlyphNumber(read->glyphs[0xB0]), 2);  // light shade, U+2591
  EXPECT_EQ(GlyphNumber(read->glyphs['a']), -1);  // only in a sequence, and no '?'
}

TEST_F(PsfFontTest, FontWithoutTableIsInCodePageOrder) {
  // Mode 0 means 256 glyphs and no table, so glyph c must land on code c.
  Bytes font = {0x36, 0x04, 0x00, 16};
  AppendGlyphs(font, 256);
  const auto result = ReadPsfFont(Write("plain", font, true));
  ASSERT_TRUE(std::holds_alternative<Cp437Font>(result)) << std::get<std::string>(result);
  const Cp437Font* read = &std::get<Cp437Font>(result);
  for (int c : {0, int{'A'}, 0xDB, 255}) EXPECT_EQ(GlyphNumber(read->glyphs[c]), c);
}

TEST_F(PsfFontTest, RejectsWhatIsNoUsableFont) {
  // The glyph data still has 16 rows each, which does not matter: the height in the header is
  // rejected before any glyph is read.
  Bytes narrow = {0x36, 0x04, 0x00, 14};
  AppendGlyphs(narrow, 256);
  Bytes cut = Psf1WithTable();
  // Removes the last glyph's terminator and one byte of the terminator before it, so the table
  // ends in the middle of a 16-bit value.
  cut.resize(cut.size() - 3);
  const struct {
    const char* name;
    Bytes bytes;
    const char* error;
  } kCases[] = {
      {"empty", {}, "file too short for a PSF font"},
      {"magic", {'B', 'M', 0, 0, 0, 0}, "not a PSF1 or PSF2 font"},
      {"8x14", narrow, "glyphs are 8 x 14 pixels, not 8 x 16"},
      {"cut table", cut, "font data cut short"},
      {"psf2 header", {0x72, 0xB5, 0x4A, 0x86, 0}, "PSF2 header cut short"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto read = ReadPsfFont(Write("bad", c.bytes, false));
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    EXPECT_EQ(std::get<std::string>(read), c.error);
  }
  const auto absent = ReadPsfFont(temp_ / "absent");
  ASSERT_TRUE(std::holds_alternative<std::string>(absent));
  EXPECT_EQ(std::get<std::string>(absent), "cannot open the file");
}

TEST(FoldGlyphTest, OrsPairsOfRows) {
  Glyph8x16 glyph{};
  // Rows 2k and 2k + 1 form row k: 0x80 | 0x01 is 0x81 in row 0, row 6 goes to row 3 and row 15 to
  // row 7.
  glyph[0] = 0x80, glyph[1] = 0x01, glyph[6] = 0x18, glyph[15] = 0xFF;
  EXPECT_EQ(FoldGlyph(glyph), (Glyph8x8{0x81, 0, 0, 0x18, 0, 0, 0, 0xFF}));
}

TEST(FontSourceTest, DefinesTablesAndWhetherAFontWasFound) {
  Cp437Font font;
  font.glyphs['A'][0] = 0x3C, font.glyphs['A'][1] = 0x42;
  const std::string found = FontSource(&font, "test.psf");
  EXPECT_NE(found.find("from test.psf."), std::string::npos);
  EXPECT_NE(found.find("const bool kFontFound = true;"), std::string::npos);
  EXPECT_NE(found.find("    {0x3c, 0x42, 0x00"), std::string::npos);
  // The folded table is built from the same glyph: 0x3C | 0x42 is 0x7E.
  EXPECT_NE(found.find("    {0x7e, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},"), std::string::npos);
  const std::string none = FontSource(nullptr, "");
  EXPECT_NE(none.find("const bool kFontFound = false;"), std::string::npos);
  // The tables are defined even without a font, so code that refers to them still links.
  EXPECT_NE(none.find("const std::uint8_t kFont8x8[256][8] = {"), std::string::npos);
}

}  // namespace
}  // namespace qv
