#include "definer/chrdef_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/runtime/run_time_error.h"
#include "tests/support/string_input.h"

namespace qv {
namespace {

using namespace std::string_literals;

// Far above the longest value in the table (300 characters), so a table row is compared whole and
// is never cut.
constexpr std::size_t kKeepAll = 100000;

// Without a precision to_chars gives the shortest text that reads back as the same float, so two
// different floats never look alike: 0.1f gives "0.1", and 16777216 and 16777218 stay apart. A
// negative zero would give "-0", so an expected "0" also checks that the sign of zero is dropped.
std::string FloatText(float value) {
  char text[32];
  // to_chars writes no terminating NUL; the pointer it returns marks the end of the text.
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// Runs `ops` in order ('F' ReadSingle, 'L' ReadLong, 'S' ReadString keeping everything)
// and renders each result; a row as [head] or <empty>, a failure as "error N", after
// which nothing more is read.
std::vector<std::string> ReadItems(const std::string& input, const std::string& ops,
                                   std::size_t chunk) {
  // Declared before the reader, which keeps a reference to it and so must be destroyed first.
  qv::testing::StringInput file(input, chunk);
  ChrDefReader reader(file);
  std::vector<std::string> results;
  for (char op : ops) {
    // The try stands inside the loop so that results read before a failure are kept and the error
    // becomes the last entry.
    try {
      if (op == 'F') {
        results.push_back(FloatText(reader.ReadSingle()));
      } else if (op == 'L') {
        results.push_back(std::to_string(reader.ReadLong()));
      } else {
        std::string head;
        // The returned flag, not the length of `head`, chooses the form: a wrong true for an empty
        // value would show as "[]" and not as <empty>.
        results.push_back(reader.ReadString(kKeepAll, head) ? "[" + head + "]" : "<empty>");
      }
    } catch (const RunTimeError& e) {
      results.push_back("error " + std::to_string(e.number()));
      // After a throw the reader is not meant to be used again, so the expected list of a failing
      // case ends at its error even when `ops` has more letters.
      break;
    }
  }
  return results;
}

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// One case: `ops` holds a letter for each read and `expected` an entry for each read made. The two
// have the same length unless an error ends the case early.
struct ItemCase {
  std::string name;
  std::string input;
  std::string ops;
  std::vector<std::string> expected;
};

// Built once, on the first call, and shared by reference; the cases are only read.
const std::vector<ItemCase>& ItemCases() {
  // Several numbers stand at an exact tie. 16777217 lies midway between the floats 16777216 and
  // 16777218 and goes to the even 16777216, but any later non-zero digit lifts it to 16777218. As
  // a long, 2147483647.5 goes to the even 2147483648 and overflows, while -2147483648.5 goes to
  // the even -2147483648 and still fits. -&H80000000 overflows because the digits already mean
  // -2147483648 and the sign then gives 2147483648.
  static const std::vector<ItemCase> cases = {
      // Header and sentinel.
      {"header one item per line", "2\r\n-1\r\n99\r\n", "FLF", {"2", "-1", "99"}},
      {"99.5 and 100 read as they are", "99.5\r\n100\r\n", "FF", {"99.5", "100"}},

      // Number syntax.
      {"sign and fraction", "-12.25\r\n+.5\r\n7.\r\n", "FFF", {"-12.25", "0.5", "7"}},
      {"E and D exponents", "1.5E2 25e-1 1.5D+2 1d-1\r\n", "FFFF", {"150", "2.5", "150", "0.1"}},
      {"exponent letter without digits", "1E\r\n2E+\r\n", "FF", {"1", "2"}},
      {"type suffixes", "5%\r\n6&\r\n7!\r\n8.5#,9\r\n", "FFFFF", {"5", "6", "7", "8.5", "9"}},
      {"item not beginning with a number reads 0",
       "abc\r\n-\r\n.\r\nE5\r\n12abc 7\r\n",
       "FFFFFF",
       {"0", "0", "0", "0", "12", "7"}},
      {"quoted text read as a number", "\"12\",5\r\n", "FF", {"0", "5"}},
      {"empty line and lone comma read 0", "\r\n,5", "FFF", {"0", "0", "5"}},
      {"blanks tabs and lone LFs before a number", " \t\n \n5\r\n", "F", {"5"}},
      {"blanks then comma or CR LF after a number",
       "5   ,6   \r\n7  8\r\n",
       "FFFF",
       {"5", "6", "7", "8"}},
      // Only blank, comma and CR end a number item: what follows a tab or LF is ignored.
      {"tab and LF inside a number item", "5\t6\r\n7\n8\r\n9", "FFF", {"5", "7", "9"}},
      {"zero with any exponent", "0E999999 0.000 -0", "FFF", {"0", "0", "0"}},

      // &H and &O.
      {"16-bit hexadecimal and octal",
       "&HFFFF &H8000 &H7FFF &h1f &O17 &17 &o7 &H &HFG\r\n",
       "FFFFFFFFF",
       {"-1", "-32768", "32767", "31", "15", "15", "7", "0", "15"}},
      {"sign before &H", "-&H10 -&HFFFF +&H8000", "FFF", {"-16", "1", "-32768"}},
      {"32-bit hexadecimal",
       "&H10000 &HFFFFFFFF &H80000000 &H7FFFFFFF &H000000010 &O37777777777",
       "LLLLLL",
       {"65536", "-1", "-2147483648", "2147483647", "16", "-1"}},
      {"hexadecimal beyond 32 bits", "&H100000000", "F", {"error 6"}},
      {"hexadecimal beyond 32 bits as long", "&H100000000", "L", {"error 6"}},
      {"negated -2147483648 as long", "-&H80000000", "L", {"error 6"}},

      // Rounding to a float, decided on the exact decimal value.
      {"correctly rounded floats",
       "16777217 16777217.000000001 0.1 3.4028235677973366E38",
       "FFFF",
       {"16777216", "16777218", "0.1", "3.4028235e+38"}},
      // A dropped digit beyond the kept ones still breaks the tie.
      {"tie broken far beyond the kept digits",
       "16777217." + std::string(900, '0') + "1 16777217." + std::string(900, '0'),
       "FF",
       {"16777218", "16777216"}},
      {"many digits before the point", std::string(60, '1') + "E-50", "F", {"1111111168"}},
      {"1E39 overflows", "1E39", "F", {"error 6"}},
      {"just above the largest float overflows", "3.4028235677973367E38", "F", {"error 6"}},
      {"huge exponent overflows", "-1E99999999999999999999", "F", {"error 6"}},
      {"below the float range reads 0",
       "1E-50 -1E-50 1.4E-45 1E-999999999999999999999",
       "FFFF",
       {"0", "0", "1e-45", "0"}},

      // Rounding to a whole number.
      {"long halves go to even",
       "2.5 3.5 -0.5 -1.5 0.5 1.5 2.50 3.50",
       "LLLLLLLL",
       {"2", "4", "0", "-2", "0", "2", "2", "4"}},
      {"long not a half",
       "2.5000000001 0.49999 -2.51 0.05 1.5E3 25E-1",
       "LLLLLL",
       {"3", "0", "-3", "0", "1500", "2"}},
      {"long range ends",
       "2147483647 2147483647.4 -2147483648.5 -2147483648",
       "LLLL",
       {"2147483647", "2147483647", "-2147483648", "-2147483648"}},
      {"2147483647.5 overflows", "2147483647.5", "L", {"error 6"}},
      {"-2147483649 overflows", "-2147483649", "L", {"error 6"}},
      {"-2147483648.51 overflows", "-2147483648.51", "L", {"error 6"}},
      {"eleven digits overflow", "12345678901", "L", {"error 6"}},

      // Unquoted and quoted rows.
      {"three blanks then two digits unquoted", "   12\r\n", "S", {"[12]"}},
      {"three blanks then two digits quoted", "\"   12\"\r\n", "S", {"[   12]"}},
      {"leading blanks and tabs, trailing blanks", " \t A \t B \t  \r\n", "S", {"[A \t B \t]"}},
      {"blank-only unquoted row is empty", "    \r\n\t \r\n", "SS", {"<empty>", "<empty>"}},
      {"empty line is an empty row", "\r\nAB", "SS", {"<empty>", "[AB]"}},
      {"comma splits an unquoted row", "12,34\r\n56\r\n", "SSS", {"[12]", "[34]", "[56]"}},
      // With two rows per record: the split puts "EF" where the next number belongs and
      // the sentinel where a row belongs.
      {"comma puts later items out of step",
       "1\r\nAB,CD\r\nEF\r\n99\r\n",
       "FSSFSF",
       {"1", "[AB]", "[CD]", "0", "[99]", "error 62"}},
      {"12 empty lines then the sentinel",
       "1\r\n" + Repeat("\r\n", 12) + "99\r\n",
       "F" + std::string(12, 'S') + "F",
       {"1", "<empty>", "<empty>", "<empty>", "<empty>", "<empty>", "<empty>", "<empty>", "<empty>",
        "<empty>", "<empty>", "<empty>", "<empty>", "99"}},
      {"file ends after the fifth row",
       "1\r\n" + Repeat("FFFF\r\n", 5),
       "FSSSSSS",
       {"1", "[FFFF]", "[FFFF]", "[FFFF]", "[FFFF]", "[FFFF]", "error 62"}},
      {"quoted value keeps commas and line ends", "\" A,B\r\nC \"\r\n", "S", {"[ A,B\r\nC ]"}},
      {"quoted string without closing quote runs to the end",
       "\"AB\r\nC,D",
       "SS",
       {"[AB\r\nC,D]", "error 62"}},
      {"unquoted item cut short by the end", "AB  ", "SS", {"[AB]", "error 62"}},
      {"only blanks before the end", "   ", "S", {"error 62"}},
      {"only blanks before the end, number", "   ", "F", {"error 62"}},
      {"empty file", "", "F", {"error 62"}},
      // A number skips an LF before it; for a row the LF begins an (empty) item.
      {"lone LF then the end, number", "\n", "F", {"error 62"}},
      {"lone LF then the end, row", "\n", "SS", {"<empty>", "error 62"}},
      {"after a quoted string",
       "\"AB\"  ,CD\r\n\"EF\"GH\r\n\"IJ\"  \r\nKL",
       "SSSSSS",
       {"[AB]", "[CD]", "[EF]", "[GH]", "[IJ]", "[KL]"}},
      {"empty and blank quoted strings", "\"\"\r\n\"   \"", "SS", {"<empty>", "[   ]"}},
      // Only a quote right after the skipped blanks opens a quoted item.
      {"tab before a quote", "\t\"AB\"\r\n", "S", {"[\"AB\"]"}},
      {"row longer than 255 characters",
       std::string(300, 'A') + "\r\nB",
       "SS",
       {"[" + std::string(300, 'A') + "]", "[B]"}},

      // Line ends.
      {"lone LF does not end an unquoted row", "AB\nCD\r\nEF\r\n", "SS", {"[ABCD]", "[EF]"}},
      {"lone LF and the CR after it are dropped", "AB\n\rCD\r\n", "S", {"[ABCD]"}},
      {"lone LF after CR LF is dropped", "AB\r\n\nCD\r\n", "SS", {"[AB]", "[CD]"}},
      {"CR without LF", "AB\r\rCD", "SSS", {"[AB]", "<empty>", "[CD]"}},

      // Ctrl-Z and NUL.
      {"Ctrl-Z ends an unquoted row and the file",
       "AB\x1a"
       "CD\r\n",
       "SS",
       {"[AB]", "error 62"}},
      {"Ctrl-Z ends a quoted row",
       "\"AB\x1a"
       "CD\"",
       "SS",
       {"[AB]", "error 62"}},
      {"Ctrl-Z ends a number",
       "5\x1a"
       "6",
       "FF",
       {"5", "error 62"}},
      {"Ctrl-Z first",
       "\x1a"
       "5",
       "F",
       {"error 62"}},
      {"NUL ignored in rows", "A\0B\r\n\"C\0D\"\r\n"s, "SS", {"[AB]", "[CD]"}},
      {"NUL ignored in a number",
       "1\0"
       "2\r\n"s,
       "F",
       {"12"}},
      {"NUL between CR and LF", "A\r\0\n\"B\""s, "SS", {"[A]", "[B]"}},
      {"NUL bytes do not begin an item", "\0\0"s, "S", {"error 62"}},
  };
  return cases;
}

// Every case must give the same list at every chunk size.
TEST(ChrDefReaderTest, ReadsItemsByTheRules) {
  for (const ItemCase& c : ItemCases()) {
    // A chunk of 1 parts every CR from its LF, 3 puts the cuts at changing places within items,
    // and 4096 is longer than any input in the table.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
      SCOPED_TRACE(c.name + ", chunk " + std::to_string(chunk));
      // Comparing whole vectors also catches a read too many or too few, not just a wrong value.
      EXPECT_EQ(ReadItems(c.input, c.ops, chunk), c.expected);
    }
  }
}

// One ReadString call: `head` is the text expected after it.
struct HeadCase {
  std::string name;
  std::string input;  // followed by ",7" so that the end of the item is checked too
  // The limit given to ReadString, counted after the leading blanks of an unquoted item are gone.
  std::size_t keep;
  std::string head;
  // Tells about the whole value, not the kept part: "AB" with keep 0 leaves an empty head but is
  // not empty.
  bool empty;
};

TEST(ChrDefReaderTest, KeepsTheHeadAndKnowsEmptiness) {
  // Blanks are the hard part, since only what follows decides whether they belong to the value.
  // With keep 3, "A     B" gives "A  " because the B makes the blanks inner ones, while "A     "
  // gives just "A". The B may come long after the kept part is full, so the reader has to go on
  // looking.
  const std::vector<HeadCase> cases = {
      {"shorter keep", "ABCDEF", 3, "ABC", false},
      {"inner blanks beyond keep", "A     B", 3, "A  ", false},
      {"trailing blanks", "A     ", 3, "A", false},
      {"inner then trailing blanks", "A  B  ", 5, "A  B", false},
      {"blanks and tabs only", "   \t ", 4, "", true},
      {"keep 0 non-empty", "AB", 0, "", false},
      {"keep 0 empty", "  \t", 0, "", true},
      {"later character far beyond keep", "A" + std::string(20, ' ') + "B", 3, "A  ", false},
      {"tab kept inside", "A\tB", 2, "A\t", false},
      {"quoted blanks", "\"  \"", 1, " ", false},
      {"quoted empty", "\"\"", 0, "", true},
      {"quoted longer than keep", "\"ABC\"", 2, "AB", false},
  };
  for (const HeadCase& c : cases) {
    SCOPED_TRACE(c.name);
    qv::testing::StringInput file(c.input + ",7", 2);
    ChrDefReader reader(file);
    // Old text in `head` shows that ReadString replaces what it finds there, also when the new
    // value is empty.
    std::string head = "left over";
    EXPECT_EQ(reader.ReadString(c.keep, head), !c.empty);
    EXPECT_EQ(head, c.head);
    // Reading 7 proves that the item ended exactly at its comma and consumed it: a comma left over
    // would read as an empty item, which is 0.
    EXPECT_EQ(reader.ReadSingle(), 7.0f);
  }
}

// Position counting: four items are read, then the fifth read finds the end of the file.
TEST(ChrDefReaderTest, FailureSaysWhere) {
  qv::testing::StringInput file("2\r\n-1\r\n1\r\n\"AB\r\nCD\"\r\n");
  ChrDefReader reader(file);
  reader.ReadSingle();
  reader.ReadLong();
  reader.ReadSingle();
  std::string head;
  reader.ReadString(16, head);
  try {
    reader.ReadString(16, head);
    // Reached only when the read did not throw; FAIL then reports it and leaves the test.
    FAIL() << "no failure at the end of the file";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.code(), ErrorCode::kInputPastEndOfFile);
    // The failing read counts as an item although none has begun: four were read, so this is item
    // 5.
    EXPECT_EQ(e.context(), "line 6, item 5");
  }
}

// A number too large fails on the line it stands on, though the line end that closes it
// was read with it.
TEST(ChrDefReaderTest, OverflowNamesTheLineOfItsItem) {
  const struct {
    const char* text;
    int numbers_before;
    const char* where;
  } kCases[] = {
      {"1,99999999999\r\n", 1, "line 1, item 2"},
      {"1\r\n99999999999\r\n", 1, "line 2, item 2"},
      {"1\r\n99999999999,", 1, "line 2, item 2"},
      {"1\r\n\n  99999999999 \r\n", 1, "line 3, item 2"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    qv::testing::StringInput file(c.text);
    ChrDefReader reader(file);
    for (int i = 0; i < c.numbers_before; ++i) reader.ReadSingle();
    try {
      reader.ReadLong();
      ADD_FAILURE() << "no overflow";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.code(), ErrorCode::kOverflow);
      EXPECT_EQ(e.context(), c.where);
    }
  }
}

// A file whose lines end in LF alone reads as one long item; its early end says why.
TEST(ChrDefReaderTest, EndOfAFileWithoutCarriageReturnsSaysSo) {
  const struct {
    const char* text;
    const char* where;
  } kCases[] = {
      {"1\n-1\n5\n\"F\"\n", "line 5, item 2; the file's lines end in LF without CR"},
      {"1\r\n-1\r\n", "line 3, item 3"},
      {"1,-1", "line 1, item 3"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    qv::testing::StringInput file(c.text);
    ChrDefReader reader(file);
    try {
      for (int i = 0; i < 3; ++i) reader.ReadSingle();
      ADD_FAILURE() << "no failure";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.code(), ErrorCode::kInputPastEndOfFile);
      EXPECT_EQ(e.context(), c.where);
    }
  }
}

// A UTF-8 byte-order mark in front reads as the start of the first item (the size code 2
// becomes 0, the small cell), so the large cell's rows run out; every failure says the
// file begins with one, and only then.
TEST(ChrDefReaderTest, AFailureTellsOfAByteOrderMarkInFront) {
  const std::string mark = "\xEF\xBB\xBF";
  const std::string note = "; the file begins with a UTF-8 byte-order mark";
  const struct {
    const char* what;
    std::string text;
    std::vector<std::size_t> chunks;
    ErrorCode code;
    std::string where;
  } kCases[] = {
      {"mark, then the end",
       mark + "2\r\n-1\r\n",
       {4096},
       ErrorCode::kInputPastEndOfFile,
       "line 3, item 3" + note},
      {"mark read a byte at a time",
       mark + "2\r\n-1\r\n",
       {1},
       ErrorCode::kInputPastEndOfFile,
       "line 3, item 3" + note},
      {"mark and LF line ends",
       mark + "1\n-1\n5\n",
       {2, 5},
       ErrorCode::kInputPastEndOfFile,
       "line 4, item 2" + note + "; the file's lines end in LF without CR"},
      {"mark, then an overflow",
       mark + "1\r\n99999999999\r\n-1\r\n",
       {4096},
       ErrorCode::kOverflow,
       "line 2, item 2" + note},
      {"no mark", "2\r\n-1\r\n", {4096}, ErrorCode::kInputPastEndOfFile, "line 3, item 3"},
      {"two bytes of a mark",
       "\xEF\xBB"
       "2\r\n-1\r\n",
       {1},
       ErrorCode::kInputPastEndOfFile,
       "line 3, item 3"},
      {"a mark after the start",
       "2\r\n" + mark + "-1\r\n",
       {4096},
       ErrorCode::kInputPastEndOfFile,
       "line 3, item 3"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    qv::testing::StringInput file(c.text, c.chunks);
    ChrDefReader reader(file);
    try {
      for (int i = 0; i < 3; ++i) reader.ReadLong();
      ADD_FAILURE() << "no failure";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.code(), c.code);
      EXPECT_EQ(e.context(), c.where);
    }
  }
}

// An InputFile that makes its bytes as they are read: runs of a repeated pattern.
class GeneratedInput : public InputFile {
 public:
  // A run of `pattern` written `repeat` times, so that megabytes of input cost only a few bytes of
  // memory.
  struct Piece {
    std::string pattern;
    std::uint64_t repeat;
  };

  explicit GeneratedInput(std::vector<Piece> pieces) : pieces_(std::move(pieces)) {}

  std::size_t Read(std::span<char> buffer) override {
    largest_request_ = std::max(largest_request_, buffer.size());
    std::size_t n = 0;
    while (n < buffer.size() && piece_ < pieces_.size()) {
      const Piece& r = pieces_[piece_];
      const std::uint64_t length = r.pattern.size() * r.repeat;
      while (n < buffer.size() && at_ < length) buffer[n++] = r.pattern[at_++ % r.pattern.size()];
      if (at_ == length) {
        ++piece_;
        at_ = 0;
      }
    }
    produced_ += n;
    return n;
  }
  std::int64_t Length() override {
    std::int64_t total = 0;
    for (const Piece& r : pieces_) total += static_cast<std::int64_t>(r.pattern.size() * r.repeat);
    return total;
  }
  std::int64_t Links() override { return 1; }
  void Close() noexcept override {}

  std::size_t largest_request() const { return largest_request_; }
  std::int64_t produced() const { return static_cast<std::int64_t>(produced_); }

 private:
  std::vector<Piece> pieces_;
  std::size_t piece_ = 0;
  // Offset in the current piece over all its repeats; the remainder by the pattern size gives the
  // character.
  std::uint64_t at_ = 0;
  std::uint64_t produced_ = 0;
  std::size_t largest_request_ = 0;
};

// Guards against keeping a long item (or its blanks) instead of streaming past it.
TEST(ChrDefReaderTest, VeryLongItemsAreStreamed) {
  constexpr std::uint64_t kMany = 20'000'000;
  // Divisible by 4, so that kSome / 4 repeats of a four-byte pattern make exactly 5,000,000 bytes.
  constexpr std::uint64_t kSome = 5'000'000;
  // About 60 MB in all, in seven-digit runs that would each overfill the reader's 64 KiB buffer
  // many times.
  GeneratedInput file({
      // A row whose blanks, 20 MB of them, stand before later characters.
      {"AB", 1},
      {" ", kMany},
      {"C", 1},
      {"D", kSome},
      {"\r\n", 1},
      // A row whose 20 MB of blanks are trailing.
      {"EF", 1},
      {" ", kMany},
      {"\r\n", 1},
      // A quoted row of 5 MB with commas and line ends.
      {"\"", 1},
      {"x,\r\n", kSome / 4},
      {"\"\r\n", 1},
      // 1 followed by 5 MB of zeros and an exponent that takes them back.
      {"1", 1},
      {"0", kSome},
      {"E-5000000\r\n", 1},
      // A half with a non-zero digit 5 MB later.
      {"2.5", 1},
      {"0", kSome},
      {"1\r\n", 1},
      {"99\r\n", 1},
  });
  ChrDefReader reader(file);

  std::string head;
  EXPECT_TRUE(reader.ReadString(16, head));
  // The 14 blanks belong to the value only because a C follows 20,000,000 blanks later.
  EXPECT_EQ(head, "AB" + std::string(14, ' '));
  EXPECT_TRUE(reader.ReadString(16, head));
  EXPECT_EQ(head, "EF");
  EXPECT_TRUE(reader.ReadString(8, head));
  // Eight characters are two repeats of the four-byte pattern; the rest is passed over up to the
  // closing quote.
  EXPECT_EQ(head, "x,\r\nx,\r\n");
  // 1 with 5,000,000 zeros is 10^5000000, and the exponent -5000000 brings it back to exactly 1.
  EXPECT_EQ(reader.ReadSingle(), 1.0f);
  // A plain 2.5 would go to the even 2; the digit 1 after the zeros puts the value above the half,
  // so it becomes 3.
  EXPECT_EQ(reader.ReadLong(), 3);
  EXPECT_EQ(reader.ReadSingle(), 99.0f);
  // The line feeds inside the long quoted row are counted too.
  try {
    reader.ReadString(16, head);
    ADD_FAILURE() << "no failure at the end of the file";
  } catch (const RunTimeError& e) {
    // Outside the quoted row six LFs have passed, inside it kSome / 4, and the line number is one
    // more than their sum: 1250007. Six items were read before, hence item 7.
    EXPECT_EQ(e.context(), "line " + std::to_string(7 + kSome / 4) + ", item 7");
  }
  // The reader got to the very end of the input and did not stop at some earlier point.
  EXPECT_EQ(file.produced(), file.Length());
  // However long the item, no single read asks for more than the fixed buffer holds.
  EXPECT_LE(file.largest_request(), ChrDefReader::kBufferBytes);
}

}  // namespace
}  // namespace qv
