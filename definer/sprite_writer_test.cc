/*
 * Checks the exact text of shape records and of the terminator line, and that each goes out in one
 * write. The tests fill a zeroed image buffer by hand, pass it with a character number to the
 * writer, and compare the collected output with literal lines, shared expected lines or a
 * reference writer's record. The buffers vary where the trailing zeros begin, because the writer
 * formats the values before that point and copies ready-made text after it. A last test uses an
 * output that throws, to show that the error reaches the caller.
 */
#include "definer/sprite_writer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/runtime/run_time_error.h"
#include "definer/cell_geometry.h"
#include "tests/reference/reference_record_stages.h"
#include "tests/support/sprite_records.h"
#include "tests/support/string_output.h"

namespace qv {
namespace {

using testing::kBlankSmallCellLines;
using testing::kSixteenFSmallCellLines;
using testing::ZeroValueLines;

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// The buffer after capturing a 16-colour small cell: width 17, height 13, no pixel set.
ImageBlockBuffer BlankSmallCell() {
  ImageBlockBuffer buffer{};
  // Bytes 0 to 3 make up the first value, 17 + 13 x 65536 = 851985; it is the only one that is not
  // zero.
  buffer[0] = 17;
  buffer[2] = 13;
  return buffer;
}

// `writes`, if given, receives the number of Write calls, which the joined bytes alone would not
// reveal.
std::string Record(float number, const ImageBlockBuffer& buffer, int* writes = nullptr) {
  qv::testing::StringOutput out;
  write_shape_record(out, number, buffer);
  if (writes != nullptr) *writes = out.writes();
  return out.bytes();
}

TEST(SpriteWriterTest, BlankSmallCell) {
  int writes = 0;
  EXPECT_EQ(Record(1.0f, BlankSmallCell(), &writes), "1\r\n" + kBlankSmallCellLines);
  EXPECT_EQ(writes, 1);
}

TEST(SpriteWriterTest, SixteenFSmallCell) {
  ImageBlockBuffer buffer = BlankSmallCell();
  // Pixel rows of 12 bytes from byte 4; row 0 stays zero, rows 1 to 12 hold the plane row
  // 7F FF 80 once per plane.
  for (std::size_t row = 1; row <= 12; ++row) {
    for (std::size_t plane = 0; plane < 4; ++plane) {
      // The last group starts at 4 + 144 + 9 = 157 and ends at byte 159, so value 39 is the last
      // non-zero one: three whole lines and one more value are formatted.
      const std::size_t at = 4 + row * 12 + plane * 3;
      buffer[at] = 0x7F;
      buffer[at + 1] = 0xFF;
      buffer[at + 2] = 0x80;
    }
  }
  EXPECT_EQ(Record(1.0f, buffer), "1\r\n" + kSixteenFSmallCellLines);
}

TEST(SpriteWriterTest, ValuesAreSignedLittleEndian) {
  ImageBlockBuffer buffer{};
  const std::vector<std::vector<std::uint8_t>> groups = {
      {0xFF, 0xFF, 0xFF, 0x7F}, {0xFF, 0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0x00, 0x80},
      {0x01, 0x00, 0x00, 0x00}, {0x00, 0x01, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x01}};
  for (std::size_t k = 0; k < groups.size(); ++k) {
    for (std::size_t b = 0; b < 4; ++b) buffer[4 * k + b] = groups[k][b];
  }
  EXPECT_EQ(Record(2.0f, buffer),
            "2\r\n2147483647,-1,-2147483648,1,256,16777216,0,0,0,0,0,0,0\r\n" + ZeroValueLines(12));
}

// Values of every length and sign, where a digit count or the carry of a sign can slip,
// and a zero run starting at every place of a line.
TEST(SpriteWriterTest, ValuesOfEveryLengthMatchTheReference) {
  std::vector<std::int32_t> values = {0, 2147483647, -2147483647 - 1, -1};
  // `p` is 64-bit because 9 * p + p - 1, the largest number with as many digits as `p`, reaches
  // 9999999999 in the last round; the test below drops what an int32 cannot hold.
  for (std::int64_t p = 1; p <= 1'000'000'000; p *= 10) {
    for (std::int64_t v : {p - 1, p, p + 1, 2 * p, 9 * p + p - 1}) {
      if (v <= 2147483647) {
        values.push_back(static_cast<std::int32_t>(v));
        values.push_back(static_cast<std::int32_t>(-v));
      }
    }
  }
  for (std::size_t start = 0; start < values.size(); start += 7) {
    // 0 and 13 end on a line boundary, 1, 12 and 40 inside a line, and 168 leaves just the
    // record's last value zero. The run can begin earlier when the values placed before it end in
    // 0.
    for (std::size_t zeros_from : {std::size_t{0}, std::size_t{1}, std::size_t{12}, std::size_t{13},
                                   std::size_t{40}, std::size_t{168}}) {
      ImageBlockBuffer buffer{};
      for (std::size_t k = 0; k < zeros_from; ++k) {
        const auto bits = static_cast<std::uint32_t>(values[(start + k) % values.size()]);
        for (std::size_t b = 0; b < 4; ++b)
          buffer[4 * k + b] = static_cast<std::uint8_t>(bits >> (8 * b));
      }
      qv::testing::StringOutput expected;
      reference::write_shape_record(expected, 5, buffer);
      SCOPED_TRACE("from value " + std::to_string(start) + ", zeros from " +
                   std::to_string(zeros_from));
      EXPECT_EQ(Record(5, buffer), expected.bytes());
    }
  }
}

// Guards the record's local buffer: the longest number and 13 lines of the longest values.
TEST(SpriteWriterTest, LongestRecord) {
  ImageBlockBuffer buffer{};
  // Setting only the top byte of each value gives 0x80000000, which is -2147483648. No zeros
  // remain to be copied.
  for (std::size_t k = 3; k < buffer.size(); k += 4) buffer[k] = 0x80;
  const std::string longest_line = Repeat("-2147483648,", 12) + "-2147483648\r\n";
  ASSERT_EQ(longest_line.size(), 157u);
  EXPECT_EQ(Record(-12345678.0f, buffer), "-1.234568E+07\r\n" + Repeat(longest_line, 13));
}

TEST(SpriteWriterTest, CharacterNumberLine) {
  const std::vector<std::pair<float, std::string>> cases = {
      {12.5f, "12.5"}, {0.5f, ".5"}, {-3.0f, "-3"}, {100.0f, "100"}};
  // -3 and 100 take the writer's whole-number path, while 12.5 and 0.5 go through FormatSingle.
  for (const auto& [number, text] : cases) {
    SCOPED_TRACE(text);
    const std::string record = Record(number, BlankSmallCell());
    EXPECT_EQ(record.substr(0, record.find('\n') + 1), text + "\r\n");
  }
}

TEST(SpriteWriterTest, TerminatorLine) {
  qv::testing::StringOutput out;
  write_terminator_line(out);
  EXPECT_EQ(out.bytes(), "99\r\n");
  EXPECT_EQ(out.writes(), 1);
}

class FullDisk : public OutputFile {
 public:
  void Write(std::string_view) override { throw RunTimeError(ErrorCode::kDiskFull, "full"); }
  void Close() override {}
};

TEST(SpriteWriterTest, WriteFailuresPropagate) {
  FullDisk out;
  for (bool terminator : {false, true}) {
    SCOPED_TRACE(terminator ? "terminator" : "record");
    try {
      if (terminator) {
        write_terminator_line(out);
      } else {
        write_shape_record(out, 1.0f, BlankSmallCell());
      }
      // Reached only if the call returns normally, so a swallowed error fails the test.
      ADD_FAILURE() << "no failure";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.code(), ErrorCode::kDiskFull);
    }
  }
}

}  // namespace
}  // namespace qv
