// The palette files of the tools archive, as the build writes them: in each of their three
// forms, exactly the colours that qvsprites --grid draws a shape in.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/screen/display.h"
#include "common/screen/rgb.h"
#include "sprites/picture_reader.h"
#include "tests/e2e/program_runner.h"

namespace qv::e2e {
namespace {

// The colours of a palette file, in each form; a line it cannot read fails the test.
std::vector<Rgb8> Gimp(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "GIMP Palette");
  std::vector<Rgb8> colours;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line.rfind("Name:", 0) == 0 ||
        line.rfind("Columns:", 0) == 0) {
      continue;
    }
    std::istringstream fields(line);
    int r = -1, g = -1, b = -1;
    fields >> r >> g >> b;
    EXPECT_TRUE(fields && r >= 0 && r < 256 && g >= 0 && g < 256 && b >= 0 && b < 256) << line;
    colours.push_back({std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)});
  }
  return colours;
}

std::vector<Rgb8> Jasc(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) {
    EXPECT_TRUE(!line.empty() && line.back() == '\r') << "a line not ended by CR LF";
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  EXPECT_GE(lines.size(), 3u);
  if (lines.size() < 3) return {};
  EXPECT_EQ(lines[0], "JASC-PAL");
  EXPECT_EQ(lines[1], "0100");
  EXPECT_EQ(lines[2], std::to_string(lines.size() - 3));
  std::vector<Rgb8> colours;
  for (std::size_t i = 3; i < lines.size(); ++i) {
    std::istringstream fields(lines[i]);
    int r = -1, g = -1, b = -1;
    fields >> r >> g >> b;
    EXPECT_TRUE(fields && r >= 0 && r < 256 && g >= 0 && g < 256 && b >= 0 && b < 256) << lines[i];
    colours.push_back({std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)});
  }
  return colours;
}

std::vector<Rgb8> Hex(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::vector<Rgb8> colours;
  while (std::getline(in, line)) {
    EXPECT_EQ(line.size(), 6u) << line;
    EXPECT_EQ(line.find_first_not_of("0123456789ABCDEF"), std::string::npos) << line;
    const unsigned long v = std::stoul(line, nullptr, 16);
    colours.push_back({std::uint8_t(v >> 16), std::uint8_t(v >> 8 & 0xFF), std::uint8_t(v & 0xFF)});
  }
  return colours;
}

// The colour of each pixel of row 0 of the PNG at `path`, which must be opaque.
std::vector<Rgb8> FirstRow(const std::string& path) {
  const std::unique_ptr<sprites::PictureReader> picture = sprites::OpenPicture(path);
  std::vector<std::uint16_t> row(static_cast<std::size_t>(picture->facts().width) * 4);
  picture->ReadRow(row);
  std::vector<Rgb8> colours;
  for (std::size_t i = 0; i < row.size(); i += 4) {
    EXPECT_EQ(row[i + 3], 0xFFFF) << "pixel " << i / 4;
    colours.push_back({std::uint8_t(row[i] / 257), std::uint8_t(row[i + 1] / 257),
                       std::uint8_t(row[i + 2] / 257)});
  }
  return colours;
}

std::string Text(const std::vector<Rgb8>& colours) {
  std::string text;
  char hex[8];
  for (const Rgb8& c : colours) {
    std::snprintf(hex, sizeof hex, " %02X%02X%02X", c.red, c.green, c.blue);
    text += hex;
  }
  return text;
}

TEST(PaletteFilesE2eTest, EachFormHoldsTheColoursThatGridDraws) {
  TempDir palettes, kit;
  RunOptions options;
  options.args = {palettes.path()};
  const RunResult made = RunProgram(QV_PALETTE_FILES_BIN, palettes.path(), options);
  ASSERT_EQ(made.exit_status, 0) << made.err;
  AssembleKit(kit.path());
  ASSERT_EQ(RunProgram(VerifierBinary(), kit.path(), Env("QV_DISPLAY=none")).exit_status, 0);

  const struct {
    const char* mode;
    const char* file;
    std::size_t colours;
  } kCases[] = {{"11", "quorva-2", 2},
                {"12", "quorva-16", 16},
                {"13", "quorva-16", 16},
                {"13", "quorva-256", 256}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string("mode ") + c.mode + ", " + c.file);
    // One shape whose top row holds each colour number of a shape, left to right; in mode
    // 11 digit 1 for colour 1 (any digit but 0 is).
    const std::string digits =
        std::string(c.mode) == "11" ? "0101010101010101" : "0123456789ABCDEF";
    std::string record = "1\r\n-1\r\n1\r\n";
    for (int y = 0; y < 12; ++y) record += "\"" + digits + "\"\r\n";
    WriteFile(kit / "qvchrdef.tmp", record + "99\r\n");
    RunOptions define = Env("QV_DISPLAY=none");
    define.env.push_back(std::string("QV_SCREEN_MODE=") + c.mode);
    ASSERT_EQ(RunProgram(DefinerBinary(), kit.path(), define).exit_status, 0);
    RunOptions grid;
    grid.args = {"--grid", "--mode", c.mode, "qvsprdef.tmp", "grid.png"};
    const RunResult drawn = RunProgram(QV_SPRITES_BIN, kit.path(), grid);
    ASSERT_EQ(drawn.exit_status, 0) << drawn.err;
    const std::vector<Rgb8> row = FirstRow(kit / "grid.png");
    ASSERT_EQ(row.size(), 16u);
    std::vector<Rgb8> shape_colours;
    for (std::size_t n = 0; n < (std::string(c.mode) == "11" ? 2 : 16); ++n) {
      shape_colours.push_back(row[n]);
    }

    const std::string base = palettes / c.file;
    const std::vector<Rgb8> gimp = Gimp(ReadFile(base + ".gpl"));
    EXPECT_EQ(Text(Jasc(ReadFile(base + ".pal"))), Text(gimp));
    EXPECT_EQ(Text(Hex(ReadFile(base + ".hex"))), Text(gimp));
    ASSERT_EQ(gimp.size(), c.colours);
    // The colours a shape takes first, as --grid draws them; the rest of mode 13's as its
    // display starts.
    EXPECT_EQ(Text({gimp.begin(), gimp.begin() + static_cast<long>(shape_colours.size())}),
              Text(shape_colours));
    std::vector<Rgb8> table = ToRgb8(DefaultPalette(*ParseScreenMode(c.mode)));
    table.resize(c.colours);
    EXPECT_EQ(Text(gimp), Text(table));
  }
}

}  // namespace
}  // namespace qv::e2e
