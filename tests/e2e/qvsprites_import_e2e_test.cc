// qvsprites --grid and qvsprites import run for real: the round trip through the real
// qvdefine in a verified kit, pictures saved as pixel editors save them, and the refusals.

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "definer/cell_geometry.h"
#include "sprites/shape_palette.h"
#include "tests/e2e/program_runner.h"

namespace qv::e2e {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

// The names in `dir` that begin with `prefix`: a temporary file left would be one.
std::vector<std::string> NamesFrom(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  return names;
}

// A PNG as a test writes it, in any of the forms libpng writes.
struct TestPng {
  int width = 0, height = 0;
  int colour_type = PNG_COLOR_TYPE_RGB_ALPHA;
  int bit_depth = 8;
  bool interlaced = false;
  std::vector<png_color> palette;
  std::vector<png_byte> transparency;  // tRNS of a palette picture
  std::vector<png_byte> data;          // the rows as PNG stores them, 16-bit samples big-endian
};

void WritePng(const std::string& path, const TestPng& p) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  ASSERT_EQ(setjmp(png_jmpbuf(png)), 0);
  png_init_io(png, file);
  png_set_IHDR(png, info, p.width, p.height, p.bit_depth, p.colour_type,
               p.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!p.palette.empty()) {
    png_set_PLTE(png, info, p.palette.data(), static_cast<int>(p.palette.size()));
  }
  if (!p.transparency.empty()) {
    png_set_tRNS(png, info, p.transparency.data(), static_cast<int>(p.transparency.size()),
                 nullptr);
  }
  png_write_info(png, info);
  const std::size_t row_bytes = png_get_rowbytes(png, info);
  std::vector<png_bytep> rows;
  for (int y = 0; y < p.height; ++y) {
    rows.push_back(const_cast<png_bytep>(p.data.data()) + static_cast<std::size_t>(y) * row_bytes);
  }
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// An 8-bit RGBA picture of `across` x `down` cells of `cell`, pixel (x, y) given by `at`.
TestPng RgbaPicture(int across, int down, const Cell& cell,
                    const std::function<Rgba(int x, int y)>& at) {
  TestPng p;
  p.width = across * cell.width;
  p.height = down * cell.height;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const Rgba c = at(x, y);
      p.data.insert(p.data.end(), c.begin(), c.end());
    }
  }
  return p;
}

std::vector<Rgb8> Colours(const char* mode, std::int64_t background = -1) {
  std::vector<Rgb8> colours = *sprites::ShapePalette(*ParseScreenMode(mode), background);
  colours.resize(static_cast<std::size_t>(sprites::ShapeColours(*ParseScreenMode(mode))));
  return colours;
}

Rgba Opaque(const Rgb8& c) { return {c.red, c.green, c.blue, 255}; }

// A character file as an engine writes it and as qvsprites import writes it: one item a
// line, rows in quotes. `digit(shape, x, y)` gives the digit of pixel (x, y), from 0.
std::string CharacterFile(const Cell& cell, std::int64_t background,
                          const std::vector<int>& numbers,
                          const std::function<int(int shape, int x, int y)>& digit) {
  std::string text = std::to_string(cell.size_code) + "\r\n" + std::to_string(background) + "\r\n";
  for (std::size_t s = 0; s < numbers.size(); ++s) {
    text += std::to_string(numbers[s]) + "\r\n";
    for (int y = 0; y < cell.height; ++y) {
      text += '"';
      for (int x = 0; x < cell.width; ++x) {
        text += "0123456789ABCDEF"[digit(static_cast<int>(s), x, y)];
      }
      text += "\"\r\n";
    }
  }
  return text + "99\r\n";
}

class QvspritesImportE2eTest : public ::testing::Test {
 protected:
  QvspritesImportE2eTest() {
    AssembleKit(kit.path());
    RunProgram(VerifierBinary(), kit.path(), Env("QV_DISPLAY=none"));
  }

  // qvdefine on `character_file` in `mode`; returns the sprite file.
  std::string Define(const std::string& character_file, const char* mode) {
    WriteFile(kit / "qvchrdef.tmp", character_file);
    RunOptions options = Env("QV_DISPLAY=none");
    options.env.push_back(std::string("QV_SCREEN_MODE=") + mode);
    const RunResult r = RunProgram(DefinerBinary(), kit.path(), options);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return ReadFile(kit / "qvsprdef.tmp");
  }

  RunResult Sprites(std::vector<std::string> args) {
    RunOptions options;
    options.args = std::move(args);
    return RunProgram(QV_SPRITES_BIN, kit.path(), options);
  }

  // qvsprites import of `picture` into OUTPUT "out.chr"; `args` before the files.
  RunResult Import(std::vector<std::string> args, const std::string& picture = "in.png") {
    args.insert(args.begin(), "import");
    args.push_back(picture);
    args.push_back("out.chr");
    return Sprites(std::move(args));
  }

  TempDir kit;
};

TEST_F(QvspritesImportE2eTest, GridThenImportGivesBackTheShapesAndTheSameSpriteFile) {
  const struct {
    const char* mode;
    const Cell& cell;
  } kCases[] = {{"12", kSmallCell},
                {"12", kLargeCell},
                {"13", kSmallCell},
                {"11", kSmallCell},
                {"11", kLargeCell}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string("mode ") + c.mode + ", " + c.cell.name + " cell");
    const int colours = std::string(c.mode) == "11" ? 2 : 16;
    // Five shapes numbered 5 to 9 on a grid of 2 columns: the last row has a transparent
    // cell. Shape 1 is all colour 0, drawn opaque in the background colour.
    const std::string shapes = CharacterFile(
        c.cell, 787458, {5, 6, 7, 8, 9},
        [&](int s, int x, int y) { return s == 1 ? 0 : (x * (s + 1) + 3 * y + s) % colours; });
    const std::string sprite_file = Define(shapes, c.mode);
    ASSERT_EQ(std::count(sprite_file.begin(), sprite_file.end(), '\n'), 5 * 14 + 1);
    RunResult r = Sprites({"--grid", "--mode", c.mode, "--columns", "2", "--background", "787458",
                           "qvsprdef.tmp", "grid.png"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    r = Import({"--mode", c.mode, "--cell", c.cell.name, "--first", "5", "--background", "787458"},
               "grid.png");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string imported = ReadFile(kit / "out.chr");
    EXPECT_EQ(imported, shapes);
    EXPECT_EQ(NamesFrom(kit.path(), "out.chr."), std::vector<std::string>{});
    EXPECT_EQ(Define(imported, c.mode), sprite_file);
  }
}

TEST_F(QvspritesImportE2eTest, AReplacedOutputKeepsThePermissionsOfTheFileItReplaces) {
  namespace fs = std::filesystem;
  Define(CharacterFile(kSmallCell, -1, {1}, [](int, int x, int y) { return (x + y) % 16; }), "12");
  const struct Umask {
    mode_t before = umask(022);
    ~Umask() { umask(before); }
  } umask_022;
  const auto mode_of = [&](const char* name) { return fs::status(kit / name).permissions(); };
  const auto grid = [&] { return Sprites({"--grid", "qvsprdef.tmp", "grid.png"}).exit_status; };
  // New files take the umask's permissions; replaced ones, those they replace.
  ASSERT_EQ(grid(), 0);
  ASSERT_EQ(Import({}, "grid.png").exit_status, 0);
  EXPECT_EQ(mode_of("grid.png"), static_cast<fs::perms>(0644));
  EXPECT_EQ(mode_of("out.chr"), static_cast<fs::perms>(0644));
  for (const int mode : {0600, 0640, 0664, 0604}) {
    SCOPED_TRACE(mode);
    fs::permissions(kit / "grid.png", static_cast<fs::perms>(mode));
    fs::permissions(kit / "out.chr", static_cast<fs::perms>(mode));
    ASSERT_EQ(grid(), 0);
    ASSERT_EQ(Import({}, "grid.png").exit_status, 0);
    EXPECT_EQ(mode_of("grid.png"), static_cast<fs::perms>(mode));
    EXPECT_EQ(mode_of("out.chr"), static_cast<fs::perms>(mode));
  }
}

TEST_F(QvspritesImportE2eTest, GridIsThePlainCellsAtScaleOneTransparentAfterTheLastShape) {
  const std::vector<Rgb8> colours = Colours("12", 0x0C0402);
  Define(CharacterFile(kSmallCell, -1, {1, 2, 3},
                       [](int s, int x, int y) { return (x + y + s) % 16; }),
         "12");
  const RunResult r = Sprites({"--grid", "-b", "&HC0402", "-c", "2", "qvsprdef.tmp", "grid.png"});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, (kit / "grid.png").c_str()));
  EXPECT_EQ(image.width, 32u);
  EXPECT_EQ(image.height, 24u);
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 32; ++x) {
      const int s = y / 12 * 2 + x / 16;
      const std::uint8_t* p = rgba.data() + (y * 32 + x) * 4;
      const Rgba found{p[0], p[1], p[2], p[3]};
      const Rgba expected = s == 3 ? Rgba{0, 0, 0, 0} : Opaque(colours[(x % 16 + y % 12 + s) % 16]);
      ASSERT_EQ(found, expected) << x << ", " << y;
    }
  }
}

// The digits of the editor pictures below: shape s has digit (x + y + s) % 16 at (x, y)
// but 0 where x == y (transparent in the picture).
int EditorDigit(int s, int x, int y) { return x == y ? 0 : (x + y + s) % 16; }

TEST_F(QvspritesImportE2eTest, PicturesAsEditorsSaveThemImportToTheirRows) {
  const std::vector<Rgb8> colours = Colours("12");
  // 3 x 2 cells; the shapes stand at positions 0, 2 and 4, the others are transparent.
  const auto shape_at = [](int x, int y) {
    const int position = y / 12 * 3 + x / 16;
    return position % 2 == 0 ? position / 2 : -1;
  };
  const auto pixel = [&](int x, int y) -> Rgba {
    const int s = shape_at(x, y);
    if (s < 0 || x % 16 == y % 12) return {0, 0, 0, 0};
    return Opaque(colours[EditorDigit(s, x % 16, y % 12)]);
  };
  const std::string expected = CharacterFile(kSmallCell, -1, {1, 3, 5}, EditorDigit);

  // RGBA, as most editors save, and the same interlaced.
  TestPng rgba = RgbaPicture(3, 2, kSmallCell, pixel);
  // Transparent pixels carry any colour: only alpha counts.
  for (std::size_t i = 0; i < rgba.data.size(); i += 4) {
    if (rgba.data[i + 3] == 0) rgba.data[i] = 200;
  }
  TestPng interlaced = rgba;
  interlaced.interlaced = true;

  // A palette picture with a transparent entry.
  TestPng indexed;
  indexed.width = rgba.width;
  indexed.height = rgba.height;
  indexed.colour_type = PNG_COLOR_TYPE_PALETTE;
  indexed.palette.push_back({0, 0, 0});
  indexed.transparency.push_back(0);
  for (const Rgb8& c : colours) indexed.palette.push_back({c.red, c.green, c.blue});
  for (int y = 0; y < rgba.height; ++y) {
    for (int x = 0; x < rgba.width; ++x) {
      const int s = shape_at(x, y);
      const bool clear = s < 0 || x % 16 == y % 12;
      indexed.data.push_back(clear ? 0 : static_cast<png_byte>(1 + EditorDigit(s, x % 16, y % 12)));
    }
  }

  // 16 bits a sample, with alpha.
  TestPng deep = rgba;
  deep.bit_depth = 16;
  deep.data.clear();
  for (const png_byte b : rgba.data) deep.data.insert(deep.data.end(), {b, b});

  // The palette as editors often have it, each intensity times 4 (#A80000, #545454, #FCFCFC)
  // where the table has its value times 255 / 63: the same rows.
  TestPng times_four = rgba;
  for (std::size_t i = 0; i < times_four.data.size(); i += 4) {
    if (times_four.data[i + 3] == 0) continue;
    for (std::size_t k = i; k < i + 3; ++k) times_four.data[k] = times_four.data[k] / 4 * 4;
  }

  const struct {
    const char* name;
    const TestPng& png;
  } kCases[] = {{"RGBA", rgba},
                {"interlaced RGBA", interlaced},
                {"palette", indexed},
                {"16-bit", deep},
                {"RGBA, times four", times_four}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    WritePng(kit / "in.png", c.png);
    const RunResult r = Import({});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFile(kit / "out.chr"), expected);
  }

  // A grey picture without alpha: mode 11's black and white, every cell a shape.
  TestPng grey;
  grey.width = 16;
  grey.height = 24;
  grey.colour_type = PNG_COLOR_TYPE_GRAY;
  grey.bit_depth = 1;
  for (int y = 0; y < 24; ++y) grey.data.insert(grey.data.end(), {png_byte(y % 2 ? 0xF0 : 0), 0});
  WritePng(kit / "in.png", grey);
  const RunResult r = Import({"--mode", "11", "--first", "-1", "--basic"});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  std::string basic =
      "REM Shapes in the small cell: a character number, then 12 rows of 16 "
      "colour digits\r\n";
  for (const char* number : {"-1", "0"}) {
    basic += std::string("DATA \"") + number + "\"\r\n";
    for (int y = 0; y < 12; ++y) {
      basic += y % 2 ? "DATA \"1111000000000000\"\r\n" : "DATA \"0000000000000000\"\r\n";
    }
  }
  EXPECT_EQ(ReadFile(kit / "out.chr"), basic);
}

// A PNG whose header claims `width` x `height` pixels, with no pixels after it.
std::string HeaderOnlyPng(std::uint32_t width, std::uint32_t height) {
  std::string chunk = "IHDR";
  for (std::uint32_t v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>(v >> shift & 0xFF);
  }
  chunk += std::string{8, 6, 0, 0, 0};  // 8-bit RGBA, not interlaced
  const auto crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size())));
  std::string png = "\x89PNG\r\n\x1a\n";
  png += std::string{0, 0, 0, 13} + chunk;
  for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>(crc >> shift & 0xFF);
  return png;
}

// `chunk` with its length before it and its CRC after it.
std::string Chunk(const std::string& chunk) {
  std::string out;
  const auto length = static_cast<std::uint32_t>(chunk.size() - 4);
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(length >> shift & 0xFF);
  out += chunk;
  const auto crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size())));
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(crc >> shift & 0xFF);
  return out;
}

// A picture of one small cell (8-bit RGBA) whose image data are `inflated` zero bytes, each
// row's filter byte and its pixels first, compressed as tightly as zlib can.
std::string ZerosPng(std::size_t inflated) {
  std::string png = HeaderOnlyPng(16, 12);
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, 9), Z_OK);
  const std::string zeros(1 << 16, '\0');
  std::string data = "IDAT", out(1 << 16, '\0');
  for (std::size_t left = inflated; left > 0 || z.avail_in > 0;) {
    if (z.avail_in == 0) {
      const std::size_t take = std::min(left, zeros.size());
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
      z.avail_in = static_cast<uInt>(take);
      left -= take;
    }
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_NO_FLUSH);
    data.append(out, 0, out.size() - z.avail_out);
  }
  int result = Z_OK;
  while (result != Z_STREAM_END) {
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    result = deflate(&z, Z_FINISH);
    data.append(out, 0, out.size() - z.avail_out);
  }
  deflateEnd(&z);
  return png + Chunk(data) + Chunk("IEND");
}

TEST_F(QvspritesImportE2eTest, ImageDataBeyondThePictureAreRefusedSoonAfterItsRows) {
  // The picture's own 12 rows of 1 + 64 bytes are whole, and import: a transparent cell.
  WriteFile(kit / "in.png", ZerosPng(12 * 65));
  RunResult r = Import({});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.err, "qvsprites: in.png: no cell holds a shape (every pixel is fully transparent)\n");
  // 64 MiB of zeros in a file of about 64 KB: refused as soon as the rows are passed, where
  // before all of them were inflated and the picture imported.
  WriteFile(kit / "in.png", ZerosPng(std::size_t{64} << 20));
  const auto start = std::chrono::steady_clock::now();
  r = Import({});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.err,
            "qvsprites: in.png: the PNG picture is corrupt (its image data go on beyond the "
            "picture)\n");
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_FALSE(Exists(kit / "out.chr"));
}

TEST_F(QvspritesImportE2eTest, RefusedPicturesWriteNothingAndSayWhy) {
  const std::vector<Rgb8> colours = Colours("12");
  const auto plain = [&](int x, int y) { return Opaque(colours[(x + y) % 16]); };
  TestPng good = RgbaPicture(2, 1, kSmallCell, plain);
  WritePng(kit / "good.png", good);
  TestPng stray = good;
  stray.data[(3 * 32 + 17) * 4 + 1] = 1;   // (17, 3): one green step off its colour
  stray.data[(5 * 32 + 2) * 4 + 3] = 128;  // (2, 5): half transparent
  TestPng many = RgbaPicture(2, 1, kSmallCell, [&](int x, int y) -> Rgba {
    return y == 0 ? Rgba{255, 128, 0, 255} : plain(x, y);
  });
  TestPng large = RgbaPicture(1, 1, kSmallCell, plain);
  large.width = 20;
  large.data.clear();
  for (int i = 0; i < 20 * 12; ++i) large.data.insert(large.data.end(), {0, 0, 0, 255});
  TestPng empty = RgbaPicture(2, 2, kSmallCell, [](int, int) { return Rgba{9, 9, 9, 0}; });
  // White as 252 (times four) and 255, but one pixel 253, which no rendering gives.
  TestPng between = RgbaPicture(1, 1, kSmallCell, [](int x, int y) -> Rgba {
    if (x == 5 && y == 1) return {253, 253, 253, 255};
    return x % 2 ? Rgba{252, 252, 252, 255} : Rgba{255, 255, 255, 255};
  });
  TestPng late = RgbaPicture(4, 1, kSmallCell, [&](int x, int y) -> Rgba {
    return x < 32 ? Rgba{0, 0, 0, 0} : plain(x, y);
  });

  const std::string earlier = "an earlier OUTPUT\r\n";
  const struct {
    const char* name;
    std::function<void()> write;
    std::vector<std::string> args;
    std::string err;
    int status = 1;
  } kCases[] = {
      {"a colour off the palette and a partly transparent pixel",
       [&] { WritePng(kit / "in.png", stray); },
       {},
       "qvsprites: in.png: 2 pixels are neither fully transparent nor opaque in a colour of "
       "mode 12 (no nearest colour is taken):\n"
       "  pixel (17, 3): #AA0100, not a colour of mode 12; nearest colour 4 (#AA0000)\n"
       "  pixel (2, 5): #AAAAAA with alpha 128 of 255, partly transparent; nearest colour 7 "
       "(#AAAAAA)\n"
       "qvsprites: the colours of mode 12: 0 #000000, 1 #0000AA, 2 #00AA00, 3 #00AAAA, "
       "4 #AA0000, 5 #AA00AA, 6 #AA5500, 7 #AAAAAA, 8 #555555, 9 #5555FF, 10 #55FF55, "
       "11 #55FFFF, 12 #FF5555, 13 #FF55FF, 14 #FFFF55, 15 #FFFFFF\n"
       "qvsprites: to draw in them, load the palette file palettes/quorva-16.gpl (or .pal, "
       ".hex) of the tools archive into the editor\n"},
      {"between two renderings, in mode 11 with a background",
       [&] { WritePng(kit / "in.png", between); },
       {"--mode", "11", "-b", "1"},
       "qvsprites: in.png: 1 pixel is neither fully transparent nor opaque in a colour of "
       "mode 11 (no nearest colour is taken):\n"
       "  pixel (5, 1): #FDFDFD, not a colour of mode 11; nearest colour 1 (#FFFFFF)\n"
       "qvsprites: the colours of mode 11: 0 #040000, 1 #FFFFFF\n"
       "qvsprites: to draw in them, load the palette file palettes/quorva-2.gpl (or .pal, "
       ".hex) of the tools archive into the editor; its colour 0 is black, not the "
       "background\n"},
      {"more refused pixels than are listed", [&] { WritePng(kit / "in.png", many); }, {}, ""},
      {"not a whole number of cells",
       [&] { WritePng(kit / "in.png", large); },
       {},
       "qvsprites: in.png: the picture is 20 x 12 pixels, which is not a whole number of "
       "small cells (16 x 12) across and down\n"},
      {"the large cell",
       [&] { WritePng(kit / "in.png", good); },
       {"--cell", "large"},
       "qvsprites: in.png: the picture is 32 x 12 pixels, which is not a whole number of "
       "large cells (32 x 30) across and down\n"},
      {"no shape",
       [&] { WritePng(kit / "in.png", empty); },
       {},
       "qvsprites: in.png: no cell holds a shape (every pixel is fully transparent)\n"},
      {"a shape numbered 99",
       [&] { WritePng(kit / "in.png", late); },
       {"--first", "96"},
       "qvsprites: in.png: the cell at position 3 (column 3, row 0; its top left pixel (48, "
       "0)) holds a shape but would be character number 99: 99 ends the character file, and "
       "a number above it ends the file after its record; give --first a lower number or "
       "leave the cell transparent\n"},
      {"not a PNG",
       [&] { WriteFile(kit / "in.png", "GIF89a...."); },
       {},
       "qvsprites: in.png: not a PNG picture\n"},
      {"a truncated PNG",
       [&] {
         const std::string whole = ReadFile(kit / "good.png");
         WriteFile(kit / "in.png", whole.substr(0, whole.size() / 2));
       },
       {},
       "qvsprites: in.png: the file ends inside the picture (is it truncated?)\n"},
      {"a corrupt PNG",
       [&] {
         std::string whole = ReadFile(kit / "good.png");
         whole[whole.size() / 2] ^= 0x55;
         WriteFile(kit / "in.png", whole);
       },
       {},
       ""},
      {"a picture too large",
       [&] { WriteFile(kit / "in.png", HeaderOnlyPng(16384, 1200)); },
       {},
       "qvsprites: in.png: the picture is 16384 x 1200 pixels; qvsprites reads pictures of at "
       "most 16777216 pixels and 16384 a side\n"},
      {"OUTPUT naming the picture",
       [&] { WritePng(kit / "in.png", good); },
       {"in.png"},
       "qvsprites: writing in.png would replace the picture in.png; give OUTPUT another "
       "name\n",
       2},
      {"a background that is another colour",
       [&] { WritePng(kit / "in.png", good); },
       {"-b", "&H3F3F3F"},
       "qvsprites: --background: 4144959 is the colour of colour 15 in mode 12; a picture "
       "could not tell colour 0 from it\n",
       2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteFile(kit / "out.chr", earlier);
    c.write();
    std::vector<std::string> args = {"import"};
    std::string output = "out.chr";
    if (c.args.size() == 1) {
      output = c.args[0];  // OUTPUT itself
    } else {
      args.insert(args.end(), c.args.begin(), c.args.end());
    }
    args.push_back("in.png");
    args.push_back(output);
    const RunResult r = Sprites(args);
    EXPECT_EQ(r.exit_status, c.status);
    if (!c.err.empty()) {
      EXPECT_EQ(r.err, c.err);
    } else {
      EXPECT_NE(r.err.find("qvsprites: in.png: "), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadFile(kit / "out.chr"), earlier);
    EXPECT_EQ(NamesFrom(kit.path(), "out.chr."), std::vector<std::string>{});
    EXPECT_TRUE(Exists(kit / "in.png"));
  }
  // The listing ends at its limit and counts the rest.
  WritePng(kit / "in.png", many);
  const RunResult r = Import({});
  EXPECT_NE(r.err.find("32 pixels are neither"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("  pixel (19, 0): #FF8000, not a colour of mode 12; nearest colour 6 "
                       "(#AA5500)\n  and 12 more\n"),
            std::string::npos)
      << r.err;
}

// A failure names the file it is about, the picture or OUTPUT, also when OUTPUT fails while
// the picture is still being read and its shapes handed on.
TEST_F(QvspritesImportE2eTest, EachFailureNamesTheFileItIsAbout) {
  const std::vector<Rgb8> colours = Colours("12");
  // 40 shapes: OUTPUT outgrows a small file size limit long before the picture's end.
  WritePng(kit / "in.png", RgbaPicture(8, 5, kSmallCell, [&](int x, int y) {
             return Opaque(colours[static_cast<std::size_t>(x + y) % colours.size()]);
           }));
  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::optional<long> file_size_limit;
    std::string err;
  };
  for (const Case& c : {
           Case{"no picture",
                {"absent.png", "out.chr"},
                std::nullopt,
                "qvsprites: absent.png: No such file or directory\n"},
           Case{"no directory for OUTPUT",
                {"in.png", "absent/out.chr"},
                std::nullopt,
                "qvsprites: absent/out.chr: No such file or directory\n"},
           Case{"OUTPUT outgrows the file size limit",
                {"in.png", "out.chr"},
                2000,
                std::string("qvsprites: out.chr: ") + std::strerror(EFBIG) + "\n"},
       }) {
    SCOPED_TRACE(c.what);
    RunOptions options;
    options.args = {"import"};
    options.args.insert(options.args.end(), c.files.begin(), c.files.end());
    options.file_size_limit = c.file_size_limit;
    const RunResult r = RunProgram(QV_SPRITES_BIN, kit.path(), options);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(Exists(kit / "out.chr"));
    EXPECT_EQ(NamesFrom(kit.path(), "out.chr."), std::vector<std::string>{});
  }
  ASSERT_EQ(Import({}).exit_status, 0);  // the picture itself is sound
}

}  // namespace
}  // namespace qv::e2e
