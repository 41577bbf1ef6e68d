// The picture reader, the import and the listing together, on pictures of every PNG kind
// made by the tests' own encoder: the same expected rows and the same bytes of OUTPUT on
// every platform, whichever PNG library the platform reads with.

#include "sprites/picture_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "sprites/picture_reader.h"
#include "sprites/png_row_writer.h"
#include "sprites/shape_listing.h"
#include "tests/support/real_files.h"
#include "tests/support/temp_directory.h"
#include "tests/support/test_png.h"

namespace qv::sprites {
namespace {

using qv::testing::EncodePng;
using qv::testing::TempDir;
using qv::testing::TestPicture;

std::vector<Rgb> Mode12Intensities() {
  std::vector<Rgb> colours = *ShapeIntensities(ScreenMode::kSixteenColour, -1);
  colours.resize(16);
  return colours;
}

// An intensity 0 to 63 widened to 8 bits in one of the ways pixel editors' palettes do.
using Rendering = std::uint8_t (*)(std::uint8_t);
std::uint8_t Published(std::uint8_t v) { return ToRgb8(Rgb{v, 0, 0}).red; }
std::uint8_t TimesFour(std::uint8_t v) { return static_cast<std::uint8_t>(v * 4); }
std::uint8_t Replicated(std::uint8_t v) { return static_cast<std::uint8_t>(v << 2 | v >> 4); }

std::vector<Rgb8> Mode12As(Rendering rendering) {
  std::vector<Rgb8> colours;
  for (const Rgb& c : Mode12Intensities()) {
    colours.push_back({rendering(c.red), rendering(c.green), rendering(c.blue)});
  }
  return colours;
}

// The picture of two small cells, shape (x + y) % 16 in the first with a transparent
// diagonal, the second cell transparent, in the PNG kind `kind` makes of an RGBA pixel,
// its colours as `rendering` gives them.
TestPicture TwoCells(int colour_type, int bit_depth, bool interlaced,
                     Rendering rendering = Published) {
  const std::vector<Rgb8> colours = Mode12As(rendering);
  TestPicture p;
  p.width = 32;
  p.height = 12;
  p.colour_type = colour_type;
  p.bit_depth = bit_depth;
  p.interlaced = interlaced;
  const int scale = bit_depth == 16 ? 257 : 1;
  if (colour_type == 3) {
    p.palette = {1, 2, 3};  // entry 0: transparent, whatever its colour
    p.transparency = {0};
    for (const Rgb8& c : colours) p.palette.insert(p.palette.end(), {c.red, c.green, c.blue});
  }
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 32; ++x) {
      const bool clear = x >= 16 || x == y;
      const Rgb8& c = colours[static_cast<std::size_t>((x + y) % 16)];
      if (colour_type == 3) {
        p.samples.push_back(clear ? 0 : static_cast<std::uint16_t>(1 + (x + y) % 16));
        continue;
      }
      for (const std::uint8_t v : {c.red, c.green, c.blue}) {
        p.samples.push_back(static_cast<std::uint16_t>(clear ? 0 : v * scale));
      }
      p.samples.push_back(clear ? 0 : 255 * scale);
    }
  }
  return p;
}

std::string Expected() {
  std::string text = "1\r\n-1\r\n4\r\n";
  for (int y = 0; y < 12; ++y) {
    text += '"';
    for (int x = 0; x < 16; ++x) text += "0123456789ABCDEF"[x == y ? 0 : (x + y) % 16];
    text += "\"\r\n";
  }
  return text + "99\r\n";
}

// OUTPUT of the picture at `path`, first number 4; or the refusal's text.
std::string Import(const std::string& path) {
  try {
    const std::unique_ptr<PictureReader> picture = OpenPicture(path);
    std::string out;
    ShapeListing listing(ShapeListing::Form::kCharacterFile, kSmallCell, -1,
                         [&](std::string_view text) { out += text; });
    const ImportFaults faults = ImportPicture(
        *picture, kSmallCell, 4, Mode12Intensities(),
        [&](int number, const std::vector<std::string>& rows) { listing.Add(number, rows); });
    picture->Finish();
    if (faults.any()) return "faults: " + std::to_string(faults.pixel_count);
    listing.Finish();
    return out;
  } catch (const std::runtime_error& e) {
    return std::string("refused: ") + e.what();
  }
}

TEST(PictureImportTest, EveryKindOfPngGivesTheSameRowsAndOutput) {
  TempDir dir;
  // Chunks that change no pixel are passed over, even those a decoder would find fault with:
  // a gamma of 3 bytes rather than 4, a colour profile that does not inflate, some text.
  TestPicture annotated = TwoCells(6, 8, false);
  annotated.chunks = {{"gAMA", "abc"},
                      {"iCCP", std::string("sRGB\0\0not deflated", 18)},
                      {"tEXt", std::string("Software\0an editor", 18)}};
  const struct {
    const char* name;
    TestPicture picture;
  } kCases[] = {
      {"RGBA", TwoCells(6, 8, false)},
      {"RGBA, interlaced", TwoCells(6, 8, true)},
      {"RGBA, 16 bits", TwoCells(6, 16, false)},
      {"RGBA, 16 bits, interlaced", TwoCells(6, 16, true)},
      {"palette with a transparent entry", TwoCells(3, 8, false)},
      {"palette, interlaced", TwoCells(3, 8, true)},
      {"with chunks that change no pixel", annotated},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    qv::testing::WriteFile(dir / "in.png", EncodePng(c.picture));
    EXPECT_EQ(Import(dir / "in.png"), Expected());
  }
}

TEST(PictureImportTest, EachCommonRenderingOfThePaletteGivesTheSameRows) {
  TempDir dir;
  const struct {
    const char* name;
    TestPicture picture;
  } kCases[] = {
      {"times four (#A80000, #545454, #FCFCFC)", TwoCells(6, 8, false, TimesFour)},
      {"times four, 16 bits", TwoCells(6, 16, false, TimesFour)},
      {"times four, palette", TwoCells(3, 8, false, TimesFour)},
      {"bits replicated (#AA0000, #555555, #FFFFFF)", TwoCells(6, 8, false, Replicated)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    qv::testing::WriteFile(dir / "in.png", EncodePng(c.picture));
    EXPECT_EQ(Import(dir / "in.png"), Expected());
  }
  // A pixel whose intensities mix the renderings is one colour all the same.
  TestPicture mixed = TwoCells(6, 8, false);
  mixed.samples.at(4 * 1 + 2) = TimesFour(42);  // (1, 0), colour 1: blue 168 rather than 170
  mixed.samples.at(4 * 2 + 1) = TimesFour(42);  // (2, 0), colour 2: green too
  qv::testing::WriteFile(dir / "in.png", EncodePng(mixed));
  EXPECT_EQ(Import(dir / "in.png"), Expected());
}

TEST(PictureImportTest, OnlyTheRenderingsOfAnIntensityLeadBackToIt) {
  for (int value = 0; value < 256; ++value) {
    const std::optional<std::uint8_t> v = IntensityOf(static_cast<std::uint8_t>(value));
    if (!v) continue;
    SCOPED_TRACE(value);
    ASSERT_LT(*v, 64);
    EXPECT_TRUE(value == Published(*v) || value == TimesFour(*v) || value == Replicated(*v));
  }
  for (std::uint8_t v = 0; v < 64; ++v) {
    SCOPED_TRACE(static_cast<int>(v));
    for (const Rendering rendering : {Published, TimesFour, Replicated}) {
      EXPECT_EQ(IntensityOf(rendering(v)), v);
    }
  }
  // A value between the renderings: 42 is 168 (times four) or 170; 169 is neither.
  EXPECT_EQ(IntensityOf(169), std::nullopt);
  EXPECT_EQ(IntensityOf(1), std::nullopt);
  EXPECT_EQ(IntensityOf(254), std::nullopt);  // 63 is 252 or 255
}

TEST(PictureImportTest, GreyAndTransparentColourKindsReadAsTheirColours) {
  TempDir dir;
  // 2-bit grey: levels 0, 85, 170, 255; grey 85 (#555555) is colour 8, 255 colour 15 and
  // 170 colour 7; level 0 is black, colour 0, opaque.
  TestPicture grey;
  grey.width = 16;
  grey.height = 12;
  grey.colour_type = 0;
  grey.bit_depth = 2;
  for (int i = 0; i < 16 * 12; ++i) grey.samples.push_back(static_cast<std::uint16_t>(i % 4));
  qv::testing::WriteFile(dir / "in.png", EncodePng(grey));
  std::string expected = "1\r\n-1\r\n4\r\n";
  for (int y = 0; y < 12; ++y) expected += "\"087F087F087F087F\"\r\n";
  EXPECT_EQ(Import(dir / "in.png"), expected + "99\r\n");

  // RGB with a transparent colour (tRNS), 16 bits: that colour is transparent, so the
  // cell of it alone holds no shape.
  TestPicture keyed;
  keyed.width = 32;
  keyed.height = 12;
  keyed.colour_type = 2;
  keyed.bit_depth = 16;
  keyed.transparency = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 32; ++x) {
      if (x < 16) {
        keyed.samples.insert(keyed.samples.end(), {0xFFFF, 0xFFFF, 0xFFFF});
      } else {
        keyed.samples.insert(keyed.samples.end(), {0x1234, 0x5678, 0x9ABC});
      }
    }
  }
  qv::testing::WriteFile(dir / "in.png", EncodePng(keyed));
  expected = "1\r\n-1\r\n4\r\n";
  for (int y = 0; y < 12; ++y) expected += "\"FFFFFFFFFFFFFFFF\"\r\n";
  EXPECT_EQ(Import(dir / "in.png"), expected + "99\r\n");
}

TEST(PictureImportTest, DamagedFilesAreRefusedAlikeOnEveryPlatform) {
  TempDir dir;
  const std::string good = EncodePng(TwoCells(6, 8, false));
  std::string flipped = good;
  flipped[good.size() - 30] ^= 0x01;  // inside the pixels: the chunk's CRC no longer holds
  // Palette pictures of 17 entries (a transparent one, then the 16 colours).
  TestPicture beyond_palette = TwoCells(3, 8, false);
  beyond_palette.samples.at(5 * 32 + 3) = 17;
  TestPicture interlaced_beyond_palette = TwoCells(3, 8, true);
  interlaced_beyond_palette.samples.at(11 * 32 + 31) = 200;  // in a cell that is transparent
  TestPicture too_many_alphas = TwoCells(3, 8, false);
  too_many_alphas.transparency.assign(18, 255);
  // Image data that go on after the picture's rows: stored blocks of a megabyte of zeros, or
  // rows of one more pixel.
  TestPicture long_data = TwoCells(6, 8, false);
  long_data.beyond.assign(1 << 20, '\0');
  TestPicture interlaced_long_data = TwoCells(6, 16, true);
  interlaced_long_data.beyond.assign(9, '\0');
  const struct {
    const char* name;
    std::string bytes;
    const char* refusal;
  } kCases[] = {
      {"not a PNG", "GIF89a and more bytes after it, enough for a header",
       "refused: not a PNG picture"},
      {"cut in the pixels", good.substr(0, good.size() - 40),
       "refused: the file ends inside the picture (is it truncated?)"},
      {"cut before its end chunk", good.substr(0, good.size() - 12),
       "refused: the file ends inside the picture (is it truncated?)"},
      {"a pixel byte changed", flipped, "refused: the PNG picture is corrupt (IDAT: CRC error)"},
      {"a palette index beyond the palette", EncodePng(beyond_palette),
       "refused: the PNG picture is corrupt (a pixel's palette index 17 is beyond its 17 "
       "colours)"},
      {"the same, interlaced, where no shape is", EncodePng(interlaced_beyond_palette),
       "refused: the PNG picture is corrupt (a pixel's palette index 200 is beyond its 17 "
       "colours)"},
      {"more alphas than colours", EncodePng(too_many_alphas),
       "refused: the PNG picture is corrupt (tRNS: invalid)"},
      {"a megabyte of image data beyond the picture", EncodePng(long_data),
       "refused: the PNG picture is corrupt (its image data go on beyond the picture)"},
      {"nine bytes beyond an interlaced picture", EncodePng(interlaced_long_data),
       "refused: the PNG picture is corrupt (its image data go on beyond the picture)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    qv::testing::WriteFile(dir / "in.png", c.bytes);
    EXPECT_EQ(Import(dir / "in.png"), c.refusal);
  }
}

TEST(PictureImportTest, RowsWrittenAreTheRowsReadBack) {
  TempDir dir;
  std::vector<std::uint8_t> row(5 * 4);
  {
    PngRowWriter writer(dir / "grid.png", 5, 3, PngRowWriter::Channels::kRgba);
    for (int y = 0; y < 3; ++y) {
      for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(y * 40 + i);
      writer.WriteRow(row);
    }
    EXPECT_FALSE(qv::testing::Exists(dir / "grid.png"));
    writer.Finish();
  }
  // Nothing but the picture is left: its temporary file became it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
  const std::unique_ptr<PictureReader> picture = OpenPicture(dir / "grid.png");
  ASSERT_EQ(picture->facts().width, 5);
  ASSERT_EQ(picture->facts().height, 3);
  std::vector<std::uint16_t> read(5 * 4);
  for (int y = 0; y < 3; ++y) {
    picture->ReadRow(read);
    for (std::size_t i = 0; i < read.size(); ++i) {
      ASSERT_EQ(read[i], (y * 40 + i) * 257) << y << ", " << i;
    }
  }
  picture->Finish();
}

TEST(PictureImportTest, RefusedPixelsAreListedUpToTheLimitAndCounted) {
  struct FakePicture : PictureReader {
    PictureFacts f{32, 12, 8, false};
    int y = 0;
    const PictureFacts& facts() const override { return f; }
    void ReadRow(std::span<std::uint16_t> rgba) override {
      for (std::size_t x = 0; x < rgba.size() / 4; ++x) {
        // Row 0: every pixel orange; row 1: pixel 3 half transparent; else opaque black.
        const bool orange = y == 0, faint = y == 1 && x == 3;
        rgba[x * 4] = orange ? 0xFFFF : 0;
        rgba[x * 4 + 1] = orange ? 0x8080 : 0;
        rgba[x * 4 + 2] = 0;
        rgba[x * 4 + 3] = faint ? 0x8080 : 0xFFFF;
      }
      ++y;
    }
    void Finish() override {}
  } picture;
  int handed = 0;
  const ImportFaults faults =
      ImportPicture(picture, kSmallCell, 97, Mode12Intensities(),
                    [&](int, const std::vector<std::string>&) { ++handed; });
  EXPECT_EQ(handed, 0);
  EXPECT_EQ(faults.pixel_count, 33);
  ASSERT_EQ(faults.pixels.size(), kListedPixelFaults);
  EXPECT_EQ(faults.pixels[19].x, 19);
  EXPECT_EQ(faults.pixels[19].y, 0);
  EXPECT_EQ(faults.pixels[0].rgba, (std::array<std::uint16_t, 4>{0xFFFF, 0x8080, 0, 0xFFFF}));
  // Cell 1 would be number 98, allowed; there is no cell at 99.
  EXPECT_EQ(faults.numbering_count, 0);
}

// A picture of small cells side by side, one band high: cell k holds a square of colour
// k + 1 where `shapes[k]`, else nothing but transparent pixels.
struct CellsPicture : PictureReader {
  explicit CellsPicture(std::vector<bool> cells)
      : shapes(std::move(cells)), f{static_cast<int>(shapes.size()) * 16, 12, 8, false} {}
  const PictureFacts& facts() const override { return f; }
  void ReadRow(std::span<std::uint16_t> rgba) override {
    const std::vector<Rgb8> colours = Mode12As(Published);
    for (std::size_t x = 0; x < rgba.size() / 4; ++x) {
      const std::size_t cell = x / 16;
      const Rgb8& c = colours[cell + 1];
      const bool opaque = shapes[cell];
      rgba[x * 4] = opaque ? c.red * 257 : 0;
      rgba[x * 4 + 1] = opaque ? c.green * 257 : 0;
      rgba[x * 4 + 2] = opaque ? c.blue * 257 : 0;
      rgba[x * 4 + 3] = opaque ? 0xFFFF : 0;
    }
  }
  void Finish() override {}
  std::vector<bool> shapes;
  PictureFacts f;
};

// The numbers handed on, each with the colour digit its rows are made of.
std::vector<std::string> Handed(CellsPicture& picture, int first, ImportFaults& faults) {
  std::vector<std::string> handed;
  faults = ImportPicture(picture, kSmallCell, first, Mode12Intensities(),
                         [&](int number, const std::vector<std::string>& rows) {
                           handed.push_back(std::to_string(number) + ":" + rows.at(0).at(0));
                           for (const std::string& row : rows) {
                             EXPECT_EQ(row, std::string(16, rows.at(0).at(0)));
                           }
                         });
  return handed;
}

// A transparent cell holds no shape, yet it keeps its place: the shape after it takes the
// number of its own position, not the next one free.
TEST(PictureImportTest, ATransparentCellBetweenTwoShapesKeepsItsNumber) {
  CellsPicture picture({true, false, true});
  ImportFaults faults;
  EXPECT_EQ(Handed(picture, 10, faults), (std::vector<std::string>{"10:1", "12:3"}));
  EXPECT_FALSE(faults.any());
}

// 98 is the last number a shape may take: 99 ends the sprite file.
TEST(PictureImportTest, NinetyEightIsTheLastNumberAPictureMayReach) {
  struct Case {
    const char* what;
    std::vector<bool> cells;
    int first;
    std::vector<std::string> handed;
    int numbering_count;
    std::optional<int> numbering_position;
  };
  for (const Case& c : {
           Case{"ends at 98", {true, true}, 97, {"97:1", "98:2"}, 0, std::nullopt},
           Case{"starts at 98", {true}, 98, {"98:1"}, 0, std::nullopt},
           Case{"reaches 99", {true, true}, 98, {"98:1"}, 1, 1},
           Case{"only a transparent cell at 99", {true, false}, 98, {"98:1"}, 0, std::nullopt},
           Case{"past 99", {true, true, true}, 98, {"98:1"}, 2, 1},
       }) {
    SCOPED_TRACE(c.what);
    CellsPicture picture(c.cells);
    ImportFaults faults;
    EXPECT_EQ(Handed(picture, c.first, faults), c.handed);
    EXPECT_EQ(faults.numbering_count, c.numbering_count);
    EXPECT_EQ(faults.numbering_position, c.numbering_position);
    EXPECT_EQ(faults.pixel_count, 0);
  }
}

}  // namespace
}  // namespace qv::sprites
