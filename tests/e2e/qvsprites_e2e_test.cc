// qvsprites run for real on sprite files that the real qvdefine wrote in a verified kit.

#include <gtest/gtest.h>
#include <png.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/screen/display.h"
#include "common/screen/rgb.h"
#include "sprites/contact_sheet.h"
#include "tests/e2e/program_runner.h"
#include "tests/support/pseudo_terminal.h"

namespace qv::e2e {
namespace {

// The names in `dir` that begin with `prefix`.
std::vector<std::string> NamesFrom(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  return names;
}

using sprites::SheetLayout;

// Runs the sprite tool on files made by the real definer and checks its PNG sheets, error texts,
// exit codes and terminal output. The fixture assembles a fresh kit for each test and runs the
// verifier there first; Define then writes the sprite file, and Sheet runs the tool in the kit
// directory, so file names in arguments are relative to it. Digit is the one source of the shapes:
// Shapes writes it into the definer's input, and the pixel test computes the expected colours from
// it.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  Rgb8 At(int x, int y) const {
    // Rows follow each other without padding, three bytes to a pixel: in a picture 100 wide, (2,
    // 1) starts at byte (1 * 100 + 2) * 3 = 306. Coordinates are not checked.
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
  }
};

// A file that cannot be read gives an empty picture of width 0, so callers notice it by comparing
// the size.
Picture ReadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Picture picture;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
  // Set between the two read calls: libpng converts to this format whatever the file holds, and
  // PNG_IMAGE_SIZE below depends on it.
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) picture = {};
  return picture;
}

// The colour digit that shape `shape` has at pixel (x, y), x and y counted from 1.
int Digit(int shape, int x, int y) { return shape == 0 ? (x + 2 * y) % 16 : 12; }

std::string Shapes(int count) {
  std::string text = "1\r\n787458\r\n";
  for (int s = 0; s < count; ++s) {
    text += std::to_string(s + 7) + "\r\n";
    for (int y = 1; y <= 12; ++y) {
      std::string row;
      for (int x = 1; x <= 16; ++x) row += "0123456789ABCDEF"[Digit(s, x, y)];
      text += "\"" + row + "\"\r\n";
    }
  }
  return text + "99\r\n";
}

class QvspritesE2eTest : public ::testing::Test {
 protected:
  QvspritesE2eTest() {
    AssembleKit(kit.path());
    RunProgram(VerifierBinary(), kit.path(), Env("QV_DISPLAY=none"));
  }

  // Defines two shapes with qvdefine in the display mode `mode`.
  void Define(const char* mode) {
    WriteFile(kit / "qvchrdef.tmp", Shapes(2));
    RunOptions options = Env("QV_DISPLAY=none");
    options.env.push_back(std::string("QV_SCREEN_MODE=") + mode);
    const RunResult r = RunProgram(DefinerBinary(), kit.path(), options);
    ASSERT_EQ(r.err, "");
    ASSERT_TRUE(Exists(kit / "qvsprdef.tmp"));
  }

  // `args` replaces whatever arguments `options` carries; its environment, limits and input are
  // kept.
  RunResult Sheet(std::vector<std::string> args, RunOptions options = {}) {
    options.args = std::move(args);
    return RunProgram(QV_SPRITES_BIN, kit.path(), options);
  }

  TempDir kit;
};

TEST_F(QvspritesE2eTest, SheetShowsEveryShapeEnlargedInThePalettesColours) {
  for (const char* mode : {"12", "13", "11"}) {
    SCOPED_TRACE(std::string("mode ") + mode);
    Define(mode);
    const RunResult r = Sheet({"--mode", mode, "--background", "&HC0402", "--terminal", "never",
                               "qvsprdef.tmp", "sheet.png"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const Picture sheet = ReadPng(kit / "sheet.png");
    const SheetLayout layout(17, 13, 8, 8, 2, 1,
                             std::string("mode 12, small cell, 2 shapes").size());
    ASSERT_EQ(sheet.width, layout.width);
    ASSERT_EQ(sheet.height, layout.height);

    Display display(*ParseScreenMode(mode));
    display.SetPaletteColour(0, 0xC0402);
    const std::vector<Rgb8> palette = ToRgb8(display.palette());
    const auto colour = [&](int number) { return palette[static_cast<std::size_t>(number)]; };
    const int colours = display.geometry().colours;
    for (int s = 0; s < 2; ++s) {
      for (int y = 0; y < 13; ++y) {
        for (int x = 0; x < 17; ++x) {
          const int number = x == 0 || y == 0 ? 0 : Digit(s, x, y);
          const Rgb8 expected = colour(colours == 2 ? number != 0 : number);
          for (int corner : {0, 7}) {  // every sheet pixel of the enlarged pixel
            ASSERT_EQ(
                sheet.At(layout.ShapeX(s) + x * 8 + corner, layout.ShapeY(s) + y * 8 + corner),
                expected)
                << "shape " << s << " pixel " << x << "," << y;
          }
        }
      }
      // The label stands above the shape, in ink on the sheet.
      int ink = 0;
      for (int y = 0; y < SheetLayout::kTextHeight; ++y) {
        for (int x = 0; x < SheetLayout::kTextWidth; ++x) {
          const Rgb8 p = sheet.At(layout.LabelX(s) + x, layout.LabelY(s) + y);
          ink += p == sprites::kInkColour;
          EXPECT_TRUE(p == sprites::kInkColour || p == sprites::kSheetColour);
        }
      }
      EXPECT_GT(ink, 10) << "label of shape " << s;
    }
  }
}

TEST_F(QvspritesE2eTest, MalformedOrMismatchedFileIsRefusedWithItsLine) {
  Define("13");
  std::string sprites = ReadFile(kit / "qvsprdef.tmp");
  WriteFile(kit / "cut.tmp", sprites.substr(0, sprites.size() - 4));
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  } kCases[] = {
      {"mode 13 file read as mode 12",
       {"qvsprdef.tmp", "sheet.png"},
       "qvsprites: qvsprdef.tmp: line 2: the block's width field 136 and height field 13 are not "
       "a cell of mode 12 (small cell: 17 and 13, large cell: 33 and 31)\n"},
      {"terminator missing",
       {"-m", "13", "cut.tmp", "sheet.png"},
       "qvsprites: cut.tmp: line 29: the file ends before its terminator line \"99\"\n"},
      {"no such file",
       {"-m13", "none.tmp", "sheet.png"},
       "qvsprites: none.tmp: No such file or directory\n"},
      // A failure of the sheet names the sheet, not the sprite file read at the time.
      {"no directory for the sheet",
       {"-m13", "qvsprdef.tmp", "absent/sheet.png"},
       "qvsprites: absent/sheet.png: No such file or directory\n"},
      {"no directory for the grid",
       {"--grid", "-m13", "qvsprdef.tmp", "absent/sheet.png"},
       "qvsprites: absent/sheet.png: No such file or directory\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const RunResult r = Sheet(c.args);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(Exists(kit / "sheet.png"));
  }
  const RunResult usage = Sheet({"--mode", "3", "qvsprdef.tmp", "sheet.png"});
  EXPECT_EQ(usage.exit_status, 2);
  EXPECT_EQ(usage.err, "qvsprites: --mode: '3' is not 11, 12 or 13\nTry 'qvsprites --help'.\n");
}

// The sheet never costs the sprite file or the sheet of an earlier run.
TEST_F(QvspritesE2eTest, SheetReplacesNothingButItselfAndOnlyWhenDrawn) {
  Define("12");
  const std::string sprites = ReadFile(kit / "qvsprdef.tmp");
  ASSERT_EQ(mkdir((kit / "sub").c_str(), 0755), 0);
  // The sprite file named as the sheet.
  for (const std::string sheet : {"qvsprdef.tmp", "./qvsprdef.tmp", "sub/../qvsprdef.tmp"}) {
    SCOPED_TRACE(sheet);
    const RunResult r = Sheet({"qvsprdef.tmp", sheet});
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.err,
              "qvsprites: writing the sheet " + sheet +
                  " would replace the sprite file qvsprdef.tmp; give the sheet another name\n");
    EXPECT_EQ(ReadFile(kit / "qvsprdef.tmp"), sprites);
  }
  // A sheet's temporary file has a name of its own: the sprite file is never it.
  ASSERT_EQ(Sheet({"qvsprdef.tmp", "qvsprdef"}).exit_status, 0);
  EXPECT_EQ(ReadFile(kit / "qvsprdef.tmp"), sprites);
  EXPECT_GT(ReadPng(kit / "qvsprdef").width, 0);  // a whole picture
  // A sheet that cannot be written whole leaves the one before it as it was.
  WriteFile(kit / "sheet.png", "the sheet before");
  RunOptions full_disk;
  full_disk.file_size_limit = 1000;
  const RunResult limited = Sheet({"--scale", "32", "qvsprdef.tmp", "sheet.png"}, full_disk);
  EXPECT_EQ(limited.exit_status, 1);  // a failed write, not a signal
  EXPECT_NE(limited.err.find(std::strerror(EFBIG)), std::string::npos) << limited.err;
  EXPECT_EQ(ReadFile(kit / "sheet.png"), "the sheet before");
  EXPECT_TRUE(NamesFrom(kit.path(), "sheet.png.").empty());
  ASSERT_EQ(Sheet({"qvsprdef.tmp", "sheet.png"}).exit_status, 0);
  EXPECT_EQ(
      ReadPng(kit / "sheet.png").width,
      SheetLayout(17, 13, 8, 8, 2, 1, std::string("mode 12, small cell, 2 shapes").size()).width);
  EXPECT_TRUE(NamesFrom(kit.path(), "sheet.png.").empty());
}

TEST_F(QvspritesE2eTest, TerminalSheetShowsLabelsAndShapesPixelForPixel) {
  Define("12");
  // Standard output is a pipe here, so the terminal sheet has to be asked for. NO_COLOR keeps
  // colour sequences out of the lines compared below.
  const RunResult r = Sheet({"--terminal", "always", "qvsprdef.tmp"}, Env("NO_COLOR=1"));
  ASSERT_EQ(r.exit_status, 0) << r.err;
  // The caption, a blank line, the labels, and 13 pixel rows in 7 lines.
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < r.out.size(); at = r.out.find('\n', at) + 1) {
    lines.push_back(r.out.substr(at, r.out.find('\n', at) - at));
  }
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "mode 12, small cell, 2 shapes");
  EXPECT_EQ(lines[2], "7                 8");
  // Shape 8 is colour 12 from (1, 1) on: its first line shows pixel row 1 as lower halves.
  EXPECT_EQ(lines[3].substr(lines[3].size() - 16 * 3), [] {
    std::string halves;
    for (int i = 0; i < 16; ++i) halves += "\u2584";
    return halves;
  }());
}

// Standard output a terminal of 20 columns: the sheet is shown there without being asked
// for, one 17-pixel shape to a line.
TEST_F(QvspritesE2eTest, TerminalOnStandardOutputShowsTheSheetAsWideAsItIs) {
  Define("12");
  qv::testing::PseudoTerminal pty;
  ASSERT_GE(pty.terminal, 0);
  const winsize size{24, 20, 0, 0};
  ASSERT_EQ(ioctl(pty.terminal, TIOCSWINSZ, &size), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(kit.path().c_str()) != 0 || dup2(pty.terminal, 1) < 0) _exit(127);
    std::vector<std::string> command = ProgramCommand(QV_SPRITES_BIN);
    command.push_back("qvsprdef.tmp");
    std::vector<char*> argv;
    for (auto& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    char* envp[] = {const_cast<char*>("TERM=xterm"), const_cast<char*>("NO_COLOR=1"), nullptr};
    execve(argv[0], argv.data(), envp);
    _exit(127);
  }
  const std::string shown = qv::testing::ReadAvailable(pty.master, 10000, 500);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The terminal turns each LF into CR LF.
  EXPECT_EQ(shown.substr(0, shown.find("\r\n")), "mode 12, small cell, 2 shapes");
  EXPECT_NE(shown.find("\r\n\r\n7\r\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\r\n\r\n8\r\n"), std::string::npos) << shown;
}

}  // namespace
}  // namespace qv::e2e
