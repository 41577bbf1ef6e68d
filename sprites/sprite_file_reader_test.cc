/*
 * Builds shape files in memory as qvdefine would write them and checks what SpriteFileReader makes
 * of them. A test display is drawn on and captured into a block buffer, the buffer is turned into
 * text lines, and the reader gets that text through a temporary stream. The first test compares
 * decoded pixels with the display they came from, in every mode and cell size. The fault test
 * damages one good record in many ways and holds the reader to the exact message, line number
 * included.
 */
#include "sprites/sprite_file_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace qv::sprites {
namespace {

// Room for 13 lines of 13 values of 4 bytes: 13 * 13 * 4 = 676.
constexpr std::size_t kBuffer = 676;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The returned pointer owns the stream and must outlive the reader, which is given only the raw
// pointer. tmpfile opens in binary mode, so the CR and LF bytes under test arrive unchanged, and
// closing the stream deletes the file.
std::unique_ptr<std::FILE, FileCloser> Input(const std::string& text) {
  std::FILE* file = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), file);
  // Moves back to the start; a stream also needs such a repositioning between writing and reading.
  std::rewind(file);
  return std::unique_ptr<std::FILE, FileCloser>(file);
}

// A shape record as qvdefine writes it, from the image block buffer's bytes.
std::string Record(const std::string& number, const std::uint8_t (&buffer)[kBuffer]) {
  std::string text = number + "\r\n";
  for (int j = 0; j < 13; ++j) {
    for (int m = 0; m < 13; ++m) {
      const std::uint8_t* b = buffer + (j * 13 + m) * 4;
      // Little-endian, first byte lowest. The top byte is shifted as unsigned because a byte of
      // 128 or more would overflow a signed int; the outer cast then gives the sign, so four bytes
      // of 255 print as -1.
      const auto value = static_cast<std::int32_t>(b[0] | b[1] << 8 | b[2] << 16 |
                                                   static_cast<std::uint32_t>(b[3]) << 24);
      text += std::to_string(value) + (m < 12 ? "," : "\r\n");
    }
  }
  return text;
}

// Draws a test pattern in `display` and captures the cell, as qvdefine does.
std::string DrawnRecord(Display& display, const std::string& number, bool large) {
  // Capture includes both corners, so 0 to 16 by 0 to 12 gives a cell of 17 x 13, and the large
  // one is 33 x 31. Drawing starts at 1, which leaves row 0 and column 0 blank as the reader
  // demands.
  const int w = large ? 32 : 16, h = large ? 30 : 12;
  for (int y = 1; y <= h; ++y) {
    for (int x = 1; x <= w; ++x) display.SetPixel(x, y, (x * 3 + y) % 16);
  }
  std::uint8_t buffer[kBuffer] = {};
  display.Capture(0, 0, w, h, buffer);
  return Record(number, buffer);
}

// The text must hold at least that many CR LF pairs, since a failed find plus 2 would wrap round
// to 1.
std::string FirstLines(const std::string& text, int lines) {
  std::size_t end = 0;
  for (int i = 0; i < lines; ++i) end = text.find("\r\n", end) + 2;
  return text.substr(0, end);
}

// With nothing drawn, only the block's size fields are non-zero. The fault test counts on this:
// its edits search for value lines that start with zeros.
std::string Blank(ScreenMode mode) {
  Display display(mode);
  std::uint8_t buffer[kBuffer] = {};
  display.Capture(0, 0, 16, 12, buffer);
  return Record("1", buffer);
}

TEST(SpriteFileReaderTest, DecodesEveryModeAndCellBackToTheDrawnPixels) {
  for (ScreenMode mode :
       {ScreenMode::kTwoColour, ScreenMode::kSixteenColour, ScreenMode::kTwoFiftySix}) {
    for (bool large : {false, true}) {
      // A 4-byte header and 33 * 31 pixels of one byte make 1027 bytes, more than 676.
      if (large && mode == ScreenMode::kTwoFiftySix) continue;  // does not fit the buffer
      SCOPED_TRACE(ModeName(mode) + (large ? " large" : " small"));
      Display display(mode);
      const auto in =
          Input(DrawnRecord(display, "12.5", large) + DrawnRecord(display, "-3", large) + "99\r\n");
      SpriteFileReader reader(in.get(), mode);
      SpriteShape shape;
      for (const char* label : {"12.5", "-3"}) {
        ASSERT_TRUE(reader.Next(shape));
        EXPECT_EQ(shape.label, label);
        ASSERT_EQ(shape.width, large ? 33 : 17);
        ASSERT_EQ(shape.height, large ? 31 : 13);
        for (int y = 0; y < shape.height; ++y) {
          for (int x = 0; x < shape.width; ++x) {
            // Compared with what the display holds, not with the drawing formula, so a mode's own
            // treatment of colours 0 to 15 does not matter.
            ASSERT_EQ(shape.pixels[y * shape.width + x], display.Pixel(x, y)) << x << "," << y;
          }
        }
      }
      EXPECT_EQ(shape.line, 15);
      EXPECT_EQ(reader.cell(), large ? kLargeCell : kSmallCell);
      EXPECT_FALSE(reader.Next(shape));
      // Asking again after the terminator must still give false, not an error.
      EXPECT_FALSE(reader.Next(shape));
    }
  }
}

TEST(SpriteFileReaderTest, OnlyTheTerminatorIsAFileWithoutShapes) {
  const auto in = Input("99\r\n");
  SpriteFileReader reader(in.get(), ScreenMode::kSixteenColour);
  SpriteShape shape;
  EXPECT_FALSE(reader.Next(shape));
}

TEST(SpriteFileReaderTest, NamesTheLineOfEveryFault) {
  Display sixteen(ScreenMode::kSixteenColour), two(ScreenMode::kTwoColour);
  const std::string record = DrawnRecord(sixteen, "1", false);
  const std::string blank = Blank(ScreenMode::kSixteenColour);
  const std::string large = DrawnRecord(sixteen, "2", true);
  std::string short_line = blank;  // value line 0 with twelve values
  short_line.replace(short_line.find(",0\r\n"), 2, "");
  std::string bad_value = blank;
  bad_value.replace(bad_value.find("\r\n0,0,0,") + 8, 1, "12a");
  std::string too_big = blank;
  // 2^31, one more than a signed 32-bit value can hold.
  too_big.replace(too_big.find("\r\n0,") + 2, 1, "2147483648");
  std::string leading_zero = blank;
  leading_zero.replace(leading_zero.find("\r\n0,") + 2, 1, "07");
  // Width 8 + 1 * 256 = 264, which is 33 pixels of 8 bits.
  std::uint8_t block[kBuffer] = {8, 1, 31};  // a large cell's header in mode 13: 264 x 31
  // The limit of 155 characters in one message is 13 values of 11 characters, as in -2147483648,
  // and 12 commas.
  const struct {
    const char* name;
    std::string text;
    ScreenMode mode;
    std::string expected;
  } kCases[] = {
      {"empty", "", ScreenMode::kSixteenColour,
       "line 1: the file ends before its terminator line \"99\""},
      {"LF without CR", "99\n", ScreenMode::kSixteenColour, "line 1: does not end with CR LF"},
      {"no line end at the end", "99\r", ScreenMode::kSixteenColour,
       "line 1: the file ends inside this line (no CR LF)"},
      {"CR inside a line", "9\r9\r\n", ScreenMode::kSixteenColour,
       "line 1: holds a CR before its end"},
      {"terminator missing", record, ScreenMode::kSixteenColour,
       "line 15: the file ends before its terminator line \"99\""},
      {"record cut short", FirstLines(record, 4), ScreenMode::kSixteenColour,
       "line 5: the file ends inside the record of character 1 begun on line 1 (value line 3 "
       "of 0 to 12 is missing)"},
      {"twelve values", short_line + "99\r\n", ScreenMode::kSixteenColour,
       "line 2: 12 values; a value line holds 13, separated by single commas"},
      {"not a number", bad_value + "99\r\n", ScreenMode::kSixteenColour,
       "line 3: value 4 \"12a\" is not a signed 32-bit integer as qvdefine writes one"},
      {"beyond 32 bits", too_big + "99\r\n", ScreenMode::kSixteenColour,
       "line 3: value 1 \"2147483648\" is not a signed 32-bit integer as qvdefine writes one"},
      {"leading zero", leading_zero + "99\r\n", ScreenMode::kSixteenColour,
       "line 3: value 1 \"07\" is not a signed 32-bit integer as qvdefine writes one"},
      {"character number", "1x" + blank.substr(1) + "99\r\n", ScreenMode::kSixteenColour,
       "line 1: \"1x\" is not a character number as qvdefine writes one"},
      {"text after the terminator", blank + "99\r\n\r\n", ScreenMode::kSixteenColour,
       "line 16: nothing may follow the terminator line \"99\""},
      {"a record after 100", "100" + blank.substr(1) + blank + "99\r\n", ScreenMode::kSixteenColour,
       "line 15: qvdefine ends its run after a character number above 99, so the terminator "
       "line \"99\" must follow that record"},
      {"line far too long", "1\r\n" + std::string(1 << 20, '0') + "\r\n",
       ScreenMode::kSixteenColour, "line 2: longer than any line qvdefine writes (155 characters)"},
      {"256-colour block read as mode 12", Blank(ScreenMode::kTwoFiftySix) + "99\r\n",
       ScreenMode::kSixteenColour,
       "line 2: the block's width field 136 and height field 13 are not a cell of mode 12 "
       "(small cell: 17 and 13, large cell: 33 and 31)"},
      {"large cell in mode 13", Record("1", block) + "99\r\n", ScreenMode::kTwoFiftySix,
       "line 2: a large cell in mode 13 makes a block of 1027 bytes, which does not fit the "
       "676-byte buffer: qvdefine never writes one"},
      {"mode 12 block read as mode 11", record + "99\r\n", ScreenMode::kTwoColour,
       "line 2: value 11 holds bytes after the block's 43 bytes, which must be 0 (was the file "
       "made in another mode than 11?)"},
      {"mode 11 block read as mode 12", DrawnRecord(two, "1", false) + "99\r\n",
       ScreenMode::kSixteenColour,
       "line 2: pixel (1, 0) has colour 14, but qvdefine never draws pixel row 0 or column 0 "
       "(was the file made in another mode than 12?)"},
      {"a small cell after a large one", large + blank + "99\r\n", ScreenMode::kSixteenColour,
       "line 16: a small cell after large ones; qvdefine uses one cell size for a whole run"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto in = Input(c.text);
    SpriteFileReader reader(in.get(), c.mode);
    SpriteShape shape;
    try {
      // Reads on past good records, because several faults lie behind one or two of them.
      while (reader.Next(shape)) {
      }
      ADD_FAILURE() << "no error";
    } catch (const SpriteFileError& e) {
      EXPECT_EQ(e.what(), c.expected);
    }
  }
}

}  // namespace
}  // namespace qv::sprites
