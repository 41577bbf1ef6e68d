// The program's fast paths against the straightforward reference (tests/reference), on
// generated and random character definition files in every display mode.

#include "tests/reference/definer_differential.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace qv {
namespace {

// RandomBytesAgree picks from this with `i % 4`, so a mode added here is left out there until that
// number changes too.
constexpr ScreenMode kModes[] = {ScreenMode::kTwoColour, ScreenMode::kSixteenColour,
                                 ScreenMode::kTwoFiftySix, ScreenMode::kText};

// Writes character definition files as an engine would, with the writer's slips mixed in:
// unquoted rows with blanks, tabs and commas, lone line ends, NUL and Ctrl-Z, long items,
// numbers in every form, a file cut short.
class InputMaker {
 public:
  // A fixed seed gives the same inputs on each run of the same build, so the index in a failure
  // trace is enough to find the input again.
  explicit InputMaker(unsigned seed) : random_(seed) {}

  std::string File() {
    // Decides only the number and width of the rows. The size code is drawn separately, so rows
    // and size code often disagree and the reading gets out of step, which both paths must handle
    // alike.
    const bool large = Chance(3);
    // Several of these mean 2 in another form, such as "&H2" and " 2 ", while a quoted "2" reads
    // 0. In the second list -0.5 rounds to 0 and 2147483648 overflows, so some files fail in the
    // header.
    std::string text = Pick({"1", "2", " 2 ", "2.0", "&H2", "2.5", "-2", "0", "\"2\"", ""}) +
                       End() +
                       Pick({"-1", "0", "63", "4144959", "4144960", "2.5", "-0.5", "&HFFFF", "1E3",
                             "x", "2147483648"}) +
                       End();
    const int records = Below(12);
    for (int r = 0; r < records; ++r) {
      text += Number() + End();
      const int rows = Chance(10) ? Below(40) : (large ? 30 : 12);
      for (int i = 0; i < rows; ++i) text += Row(large ? 32 : 16) + End();
    }
    // One file in six has no closing number. "100" is not the sentinel either, so it begins a
    // record whose rows run into the end of the file.
    if (!Chance(6)) text += Pick({"99", "99.0", " 99", "100"}) + End();
    // Cuts at any length from 0 to the full size, so the end can fall inside a number, a quoted
    // row or a CR LF pair.
    if (Chance(5)) text.resize(static_cast<std::size_t>(Below(static_cast<int>(text.size()) + 1)));
    return text;
  }

  // Bytes of any value, with the syntax's own characters more often than chance.
  std::string Noise() {
    std::string text;
    const int length = Below(400);
    for (int i = 0; i < length; ++i) {
      // The NUL is built as a one-character string because a literal holding only a NUL would
      // convert to an empty one.
      text += Chance(2) ? Pick({"\"", ",", "\r\n", "\r", "\n", " ", "\t", "9", "F", "&H", "E", ".",
                                "-", std::string(1, '\0'), "\x1a"})
                        : std::string(1, static_cast<char>(Below(256)));
    }
    return text;
  }

 private:
  // A value from 0 to n - 1; n must be at least 1, as the distribution needs its lower bound not
  // above its upper one.
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  // True once in `one_in` calls on average.
  bool Chance(int one_in) { return Below(one_in) == 0; }
  // `choices` must not be empty.
  std::string Pick(const std::vector<std::string>& choices) {
    return choices[static_cast<std::size_t>(Below(static_cast<int>(choices.size())))];
  }

  // Seven times in eight a proper CR LF. Of the others, a blank ends a number but not an unquoted
  // row, and a lone LF ends neither, so neighbouring items can run together.
  std::string End() {
    if (!Chance(8)) return "\r\n";
    return Pick({",", " ", "  ,", "\n", "\r", "\r\n\n", " \r\n", std::string(1, '\0') + "\r\n"});
  }

  // A number, sometimes after what a number skips and before what its item ignores.
  std::string Number() {
    const std::string before =
        Chance(6) ? Pick({" ", "\t", "\n", std::string(1, '\0'), " \t\n "}) : "";
    // The NUL with a 5 is not ignored like the others: the reader passes over the NUL and the 5
    // goes on with the number, so 12 becomes 125.
    const std::string after = Chance(10) ? Pick({"\t7", "x", "%", std::string(1, '\0') + "5"}) : "";
    return before + NumberText() + after;
  }

  std::string NumberText() {
    // 1 to 98, so that most files get past their first records: a number of 99 or more ends the
    // reading loop.
    if (Chance(3)) return std::to_string(1 + Below(98));
    // Past the 800 significant digits that are kept, a digit still decides a tie.
    if (Chance(12)) {
      // Up to 899 zeros put the last digit sometimes within the kept digits and sometimes beyond
      // them. The 850 nines go past the limit before the point is even reached.
      return Pick({"16777217.", "2.5", "99.5", std::string(850, '9') + "."}) +
             std::string(static_cast<std::size_t>(Below(900)), '0') + Pick({"", "1", "0"});
    }
    // Both sides of the nine-digit limit for plain integers are here, 123456789 and 1234567890123,
    // besides halves, overflows, subnormals and texts that read 0.
    return Pick({"12.5",
                 ".5",
                 "-3",
                 "1E3",
                 "1.5D-2",
                 "98.99999",
                 "99.5",
                 "1e-45",
                 "3.4E38",
                 "1E39",
                 "&HFFFF",
                 "&O17",
                 "-&H8000",
                 "7%",
                 "5!",
                 "abc",
                 "",
                 "-",
                 "0.1",
                 "16777217",
                 "123456789",
                 "1234567890123",
                 "-0",
                 "00042",
                 "1" + std::string(30, '0'),
                 "0." + std::string(50, '0') + "1",
                 std::to_string(Below(1000000000)),
                 std::to_string(-Below(1000000000))});
  }

  std::string Row(int width) {
    std::string row;
    // Mostly from empty to three characters over the width; one row in twenty is longer, by up to
    // 2999 characters.
    const int length = Chance(20) ? width + Below(3000) : Below(width + 4);
    // The bytes 0x80 and 0xff are negative where char is signed, which matters to code that uses a
    // character as a table index.
    static const std::string kCharacters = "0123456789ABCDEFabcdefGz .-~\t\x80\xff";
    for (int i = 0; i < length; ++i) {
      row += Chance(60) ? Pick({",", "\n", "\r", std::string(1, '\0'), "\x1a", "\""})
                        : std::string(1, kCharacters[static_cast<std::size_t>(
                                             Below(static_cast<int>(kCharacters.size())))]);
    }
    if (Chance(3)) return row;
    // Quoted: no quote inside, or the item ends early.
    std::erase(row, '"');
    // Without its closing quote the item takes in the following rows up to the next quote or the
    // end of the file.
    return "\"" + row + (Chance(30) ? "" : "\"");
  }

  // Shared by all draws: one draw more or less in any method changes everything generated after
  // it.
  std::mt19937 random_;
};

// A hand-written file whose first record has twelve rows of different kinds: full width, blank,
// empty, tabs, letters that are not hexadecimal digits, and one of 22 characters where 16 are
// kept.
TEST(DefinerDifferentialTest, SampleShapesAgreeInEveryMode) {
  const std::string shapes =
      "1\r\n-1\r\n1\r\n" +
      std::string(
          "\"  F7777777777F  \"\r\n\"0123456789ABCDEF\"\r\n\" 6EEFEE6EE6EEE6 \"\r\n"
          "\"   AAAAAAAAAA   \"\r\n\"       FF       \"\r\n\"                \"\r\n"
          "\"ffffffffffffffff\"\r\n\"G.-~GGGG0000aaaa\"\r\n\"\t\t\t\t\"\r\n"
          "\"F\"\r\n\"\"\r\n\"FFFFFFFFFFFFFFFFFFFFFF\"\r\n") +
      "12.5\r\n" + std::string(12, ' ').replace(3, 1, "C") + "\r\n" + std::string(11 * 2, ',') +
      "99\r\n";
  for (ScreenMode mode : kModes) {
    SCOPED_TRACE(static_cast<int>(mode));
    // An empty text from the comparison means that both paths agree.
    EXPECT_EQ(testing::CompareDefinerPaths(shapes, mode), "");
  }
}

TEST(DefinerDifferentialTest, GeneratedFilesAgreeInEveryMode) {
  InputMaker maker(20261223);
  for (int i = 0; i < 300; ++i) {
    const std::string input = maker.File();
    for (ScreenMode mode : kModes) {
      SCOPED_TRACE("file " + std::to_string(i) + ", mode " +
                   std::to_string(static_cast<int>(mode)));
      // ASSERT stops at the first difference, so one fault does not repeat over the 1200
      // comparisons.
      ASSERT_EQ(testing::CompareDefinerPaths(input, mode), "");
    }
  }
}

TEST(DefinerDifferentialTest, RandomBytesAgree) {
  InputMaker maker(7);
  for (int i = 0; i < 300; ++i) {
    // A valid header lets the noise reach the reading of records; pure noise would often fail or
    // stop before that.
    const std::string input = "1\r\n-1\r\n" + maker.Noise();
    // The modes take turns: input 5 uses kModes[1].
    const ScreenMode mode = kModes[i % 4];
    SCOPED_TRACE("input " + std::to_string(i));
    ASSERT_EQ(testing::CompareDefinerPaths(input, mode), "");
    // A second, fresh noise without the header, so that the size code and the background are
    // random too.
    ASSERT_EQ(testing::CompareDefinerPaths(maker.Noise(), mode), "");
  }
}

}  // namespace
}  // namespace qv
