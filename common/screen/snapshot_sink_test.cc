/*
 * Checks the text and PNG files that a snapshot sink writes on BeforeKeyWait and BeforeEnd, and
 * the messages it sends to its diagnostic stream. The fixture gives each test its own directory
 * and captured stream; Prefix() plus a suffix names the files there. ReadText and ReadPng load the
 * results back, the picture through libpng, so pixels are compared after a full encode and decode.
 * Expected glyph pixels come from the same font tables the sink draws with, and tests that depend
 * on them branch on kFontFound.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/runtime/shown_value.h"
#include "common/screen/bitmap_font.h"
#include "common/screen/display_sink.h"
#include "tests/support/captured_file.h"
#include "tests/support/current_directory.h"
#include "tests/support/temp_directory.h"

namespace qv {
namespace {

// A decoded picture, three bytes a pixel, rows from the top without padding. At needs x and y
// inside the picture: in one 640 wide, (8, 16) starts at byte (16 * 640 + 8) * 3 = 30744.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  std::array<int, 3> At(int x, int y) const {
    const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

Image ReadPng(const std::string& path) {
  png_image image{};
  // libpng refuses the structure unless its version is set before the first call.
  image.version = PNG_IMAGE_VERSION;
  Image out;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << path << ": " << image.message;
    return out;
  }
  // The output format has to be chosen between the two read calls: PNG_IMAGE_SIZE below depends on
  // it, and libpng converts whatever the file holds to it. A 640 x 480 picture needs 921600 bytes.
  image.format = PNG_FORMAT_RGB;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) {
    ADD_FAILURE() << path << ": " << image.message;
  }
  return out;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Where, in the 8 x 16 cell at the top left, glyph `c` has a set pixel and a clear one.
struct GlyphPoints {
  // A pair stays at -1 if the glyph has no pixel of that kind.
  int ink_x = -1, ink_y = -1, paper_x = -1, paper_y = -1;
};
GlyphPoints FindGlyphPoints(unsigned char c, int cell_height) {
  GlyphPoints points;
  for (int y = 0; y < cell_height; ++y) {
    const std::uint8_t row = cell_height == 8 ? kFont8x8[c][y] : kFont8x16[c][y];
    for (int x = 0; x < 8; ++x) {
      // The top bit is the leftmost pixel. Later hits overwrite earlier ones, so each pair ends as
      // the last such pixel in reading order.
      if (row & (0x80 >> x)) {
        points.ink_x = x, points.ink_y = y;
      } else {
        points.paper_x = x, points.paper_y = y;
      }
    }
  }
  return points;
}

class SnapshotSinkTest : public ::testing::Test {
 protected:
  std::string Prefix() const { return (dir_ / "shot").string(); }

  qv::testing::TempDir temp_;
  // Declared after temp_, whose path initialises it.
  std::filesystem::path dir_{temp_.path()};
  qv::testing::CapturedFile said_;  // the sink's diagnostics
};

TEST_F(SnapshotSinkTest, TextHasEveryRowAtFullWidthWithUnprintedCellsBlank) {
  Display display(ScreenMode::kSixteenColour);
  display.Locate(2, 3);
  display.Print("Hi");
  display.SetPixel(0, 0, 15);  // a pixel is no text
  auto sink = NewSnapshotSink(Prefix(), said_.get());
  sink->BeforeKeyWait(display);
  std::string expected;
  for (int row = 1; row <= 30; ++row) {
    // Row 2 is two unprinted cells, "Hi" and 76 more blanks, which makes 80 columns. Unlike the
    // plain sink, nothing is trimmed.
    expected += (row == 2 ? "  Hi" + std::string(76, ' ') : std::string(80, ' ')) + "\n";
  }
  EXPECT_EQ(ReadText(Prefix() + ".txt"), expected);

  // A later write replaces the earlier one, and no temporary file stays behind.
  display.SetMode(ScreenMode::kTwoFiftySix);
  display.Print("\xDB");
  sink->BeforeEnd(display);
  // Byte 0xDB is the full block of code page 437. It takes three bytes in UTF-8 but one column, so
  // 39 blanks complete the row of 40.
  expected = "\u2588" + std::string(39, ' ') + "\n";
  for (int row = 2; row <= 25; ++row) expected += std::string(40, ' ') + "\n";
  EXPECT_EQ(ReadText(Prefix() + ".txt"), expected);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"shot.png", "shot.txt"}));
}

TEST_F(SnapshotSinkTest, PictureShowsPixelsThroughPaletteAndTextOverThem) {
  const struct {
    const char* name;
    ScreenMode mode;
    int width, height, cell_height;
    std::array<int, 3> ink;  // the text colour, scaled
  } kCases[] = {
      {"16 colours", ScreenMode::kSixteenColour, 640, 480, 16, {255, 255, 255}},
      {"256 colours", ScreenMode::kTwoFiftySix, 320, 200, 8, {255, 255, 255}},
      {"2 colours", ScreenMode::kTwoColour, 640, 480, 16, {255, 255, 255}},
      {"text", ScreenMode::kText, 640, 400, 16, {170, 170, 170}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Display display(c.mode);
    // The value packs blue highest and red lowest: 20 * 65536 + 30 * 256 + 30 = 1318430. Colour 0
    // is both the empty background and the paper behind text, so one expected value serves for
    // both.
    display.SetPaletteColour(0, 1318430);  // red 30, green 30, blue 20
    const bool graphics = display.geometry().graphics;
    // Cell (2, 2) starts at pixel (8, cell height).
    const GlyphPoints points = FindGlyphPoints('A', c.cell_height);
    if (kFontFound) {
      ASSERT_GE(points.ink_x, 0);
      ASSERT_GE(points.paper_x, 0);
    }
    // A missing point is ruled out above only when there is a font; clamping -1 to 0 keeps the
    // probe at the cell's first column or row otherwise.
    const int under_x = 8 + std::max(points.paper_x, 0);
    const int under_y = c.cell_height + std::max(points.paper_y, 0);
    if (graphics) {
      display.SetPixel(100, 150, 1);
      // The probe is a clear pixel of the glyph, so colour 1 would show through if text drew only
      // its set pixels. The expected result is colour 0, because a printed cell covers its whole
      // rectangle.
      display.SetPixel(under_x, under_y, 1);  // under the text, which wins
    }
    display.Locate(2, 2);
    display.Print("A");
    auto sink = NewSnapshotSink(Prefix(), said_.get());
    sink->BeforeEnd(display);
    const Image image = ReadPng(Prefix() + ".png");
    // These stop the test on a mismatch, since ReadPng returns an empty picture when it cannot
    // open the file and At would then index an empty vector.
    ASSERT_EQ(image.width, c.width);
    ASSERT_EQ(image.height, c.height);
    const std::array<int, 3> background{121, 121, 81};  // 30 * 255 / 63 rounded, and 20
    EXPECT_EQ(image.At(0, 0), background);
    EXPECT_EQ(image.At(c.width - 1, c.height - 1), background);
    if (graphics) {
      const Rgb one = display.palette(1);
      const std::array<int, 3> scaled{(one.red * 255 + 31) / 63, (one.green * 255 + 31) / 63,
                                      (one.blue * 255 + 31) / 63};
      EXPECT_EQ(image.At(100, 150), scaled);
    }
    if (kFontFound) {
      EXPECT_EQ(image.At(8 + points.ink_x, c.cell_height + points.ink_y), c.ink);
      EXPECT_EQ(image.At(under_x, under_y), background);
    } else {
      EXPECT_EQ(image.At(under_x, under_y), c.ink);  // a solid block
    }
  }
}

TEST_F(SnapshotSinkTest, UnwritableSnapshotIsToldOnItsDiagnosticStreamAndPassedOver) {
  Display display(ScreenMode::kSixteenColour);
  const std::string prefix = (dir_ / "absent" / "shot").string();
  auto sink = NewSnapshotSink(prefix, said_.get());
  sink->BeforeKeyWait(display);
  // Both lines are expected from one event: failing to write the text does not keep the picture
  // from being tried.
  EXPECT_EQ(said_.Text(), "snapshot: cannot write " + ShownValue(prefix) +
                              ".txt: No such file or directory\n" + "snapshot: cannot write " +
                              ShownValue(prefix) + ".png: No such file or directory\n");
}

// The prefix is a setting's value: the lines that name it show it escaped and cut, so that
// it can neither drive the terminal nor fill the log.
TEST_F(SnapshotSinkTest, ThePrefixIsShownEscapedAndCut) {
  Display display(ScreenMode::kSixteenColour);
  // Makes the relative prefixes below resolve inside the test's directory, so the shown text can
  // be spelled out in full.
  qv::testing::CurrentDirectory in_dir(dir_.string());
  const struct {
    std::string prefix;
    std::string shown;  // the prefix as the lines show it
  } kCases[] = {
      {"absent\x1b]0;owned\x07/shot\x7f", "absent\\x1b]0;owned\\x07/shot\\x7f"},
      {"absent/" + std::string(131000, 'x'), "absent/" + std::string(57, 'x') + "..."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.shown);
    qv::testing::CapturedFile said;
    NewSnapshotSink(c.prefix, said.get())->BeforeKeyWait(display);
    const std::string text = said.Text();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The cause after the colon is left open.
    EXPECT_EQ(text.rfind("snapshot: cannot write " + c.shown + ".txt: ", 0), 0u) << text;
    EXPECT_NE(text.find("\nsnapshot: cannot write " + c.shown + ".png: "), std::string::npos)
        << text;
    EXPECT_LT(text.size(), 400u);
  }
  qv::testing::CapturedFile said;
  // No event is needed here: the constructor compares the names and reports the clash itself. Only
  // the part after the last slash is compared, so the directory in the prefix makes no difference.
  NewSnapshotSink("\x1b]0;owned\x07/readme", said.get(), {"readme.txt"});
  EXPECT_EQ(said.Text(),
            "snapshot: \\x1b]0;owned\\x07/readme.txt would replace the kit's file readme.txt; no "
            "snapshot is written\n");
}

// A snapshot named like one of the kit's files is never written, in any case; another
// name is.
TEST_F(SnapshotSinkTest, KitFilesAreKeptClearOf) {
  Display display(ScreenMode::kSixteenColour);
  const std::vector<std::string> kit = {"lesson1.bas", "SHOT.TXT"};
  {
    auto other = NewSnapshotSink(Prefix() + "2", said_.get(), kit);
    other->BeforeKeyWait(display);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "shot2.txt"));
    // Cleared away so that the directory must be empty at the end of the test.
    std::filesystem::remove(dir_ / "shot2.txt");
    std::filesystem::remove(dir_ / "shot2.png");
  }
  qv::testing::CurrentDirectory in_kit(dir_.string());
  auto here = NewSnapshotSink("shot", said_.get(), kit);
  here->BeforeKeyWait(display);
  here->BeforeEnd(display);
  // One message for two events, as the refusal is told at construction and later writes return at
  // once. Only the .txt name clashes, yet the empty directory below shows that the .png is held
  // back too.
  EXPECT_EQ(said_.Text(),
            "snapshot: shot.txt would replace the kit's file SHOT.TXT; no snapshot is written\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

// Links planted where a snapshot once put its temporary files are never written through,
// and none is made at a dangling one's target.
TEST_F(SnapshotSinkTest, PlantedLinksAreNeverFollowed) {
  qv::testing::TempDir outside;
  const std::filesystem::path precious = std::filesystem::path(outside.path()) / "precious";
  const std::filesystem::path dangling = std::filesystem::path(outside.path()) / "made";
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // sink runs.
  std::ofstream(precious) << "keep";
  std::filesystem::create_symlink(precious, dir_ / "shot.txt.tmp");
  std::filesystem::create_symlink(dangling, dir_ / "shot.png.tmp");
  Display display(ScreenMode::kSixteenColour);
  display.Print("Hi");
  NewSnapshotSink(Prefix(), said_.get())->BeforeKeyWait(display);
  EXPECT_EQ(ReadText(precious.string()), "keep");
  // symlink_status does not follow links, so anything made at the target's name would be noticed,
  // even another link.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dangling)));
  EXPECT_EQ(ReadText(Prefix() + ".txt").substr(0, 2), "Hi");
  EXPECT_EQ(ReadPng(Prefix() + ".png").width, 640);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  // The two links are still there under their own names, and no further temporary file has joined
  // them.
  EXPECT_EQ(names,
            (std::vector<std::string>{"shot.png", "shot.png.tmp", "shot.txt", "shot.txt.tmp"}));
}

// A disk that takes too little: each file's own cause is named, the picture's too.
TEST_F(SnapshotSinkTest, AFailedWriteNamesItsCause) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The file size limit holds for a whole process, so a child takes it on and the test runner
  // keeps its own.
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // The sink's messages go to stderr, which now leads to the parent. A pipe is not a regular
    // file, so the size limit does not touch it.
    dup2(fds[1], 2);
    // Exceeding the limit normally kills the process with this signal; once ignored, the write
    // fails with EFBIG instead, which is the cause the messages must name.
    signal(SIGXFSZ, SIG_IGN);
    // Even the blank text grid is far larger: 30 rows of 81 bytes are 2430.
    const rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    Display display(ScreenMode::kSixteenColour);
    // Noise, so that the picture's bytes fill more than a buffer before the end.
    std::uint32_t noise = 1;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        // Unsigned arithmetic wraps by definition, so the sequence is the same on every run. The
        // top four bits give a colour from 0 to 15, the range of this mode.
        noise = noise * 1664525u + 1013904223u;
        display.SetPixel(x, y, static_cast<int>(noise >> 28));
      }
    }
    NewSnapshotSink(Prefix(), stderr)->BeforeKeyWait(display);
    // Leaves without running destructors or exit handlers and without returning into the test
    // runner, which belongs to the parent.
    _exit(0);
  }
  // The parent's copy of the write end has to go, or the read loop would never see the end of the
  // data.
  close(fds[1]);
  std::string said;
  char buffer[512];
  // Reading to the end comes before waitpid, so the child cannot block on a full pipe while the
  // parent waits for it.
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(said, "snapshot: cannot write " + ShownValue(Prefix()) + ".txt: File too large\n" +
                      "snapshot: cannot write " + ShownValue(Prefix()) + ".png: File too large\n");
  // A failed write must leave neither a partial snapshot nor its temporary file, so any entry
  // counts as a failure.
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    ADD_FAILURE() << "left behind: " << entry.path();
  }
}

}  // namespace
}  // namespace qv
