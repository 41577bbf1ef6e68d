/*
 * Checks the option parser on argument lists alone, with no files touched. One test covers the
 * accepted spellings and the defaults, the other compares the exact error texts, so rewording a
 * message in the parser means changing it here as well.
 */
#include "tools/qvsprites/sheet_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv::sprites {
namespace {

// The argument vector ends with this call; the results stay valid because SheetOptions keeps its
// file names as std::string.
std::variant<SheetOptions, std::string> Parse(std::vector<std::string_view> args) {
  return ParseSheetOptions(args);
}

TEST(SheetOptionsTest, ReadsEveryFormOfTheOptions) {
  const auto parsed = Parse({"-m13", "--background=&H141E1E", "--scale", "3", "-c", "4",
                             "--limit=0", "-t", "never", "in.tmp", "out.png"});
  // The streamed std::get runs only when the check fails, which is when the variant does hold a
  // string.
  ASSERT_TRUE(std::holds_alternative<SheetOptions>(parsed)) << std::get<std::string>(parsed);
  const SheetOptions& o = std::get<SheetOptions>(parsed);
  EXPECT_EQ(o.mode, ScreenMode::kTwoFiftySix);
  EXPECT_EQ(o.background, 0x141E1E);
  EXPECT_EQ(o.scale, 3);
  EXPECT_EQ(o.columns, 4);
  EXPECT_EQ(o.limit, 0);
  EXPECT_EQ(o.terminal, ShowOnTerminal::kNever);
  EXPECT_EQ(o.sprite_file, "in.tmp");
  EXPECT_EQ(o.sheet_file, "out.png");

  // "--" lets a name that starts with a dash through as the sprite file.
  const SheetOptions defaults = std::get<SheetOptions>(Parse({"--", "-odd name"}));
  EXPECT_EQ(defaults.mode, ScreenMode::kSixteenColour);
  EXPECT_EQ(defaults.background, -1);
  EXPECT_FALSE(defaults.scale);
  EXPECT_EQ(defaults.sprite_file, "-odd name");
  EXPECT_EQ(defaults.sheet_file, "");
  EXPECT_EQ(std::get<SheetOptions>(Parse({"-b", "0x0C0402", "f"})).background, 0x0C0402);
  EXPECT_TRUE(std::get<SheetOptions>(Parse({"x", "--help"})).help);
}

// Each case holds one fault, since parsing stops at the first.
TEST(SheetOptionsTest, RefusesWhatItCannotUse) {
  const struct {
    std::vector<std::string_view> args;
    const char* error;
  } kCases[] = {
      {{}, "no sprite file given"},
      {{"a", "b", "c"}, "too many arguments: 'c'"},
      {{"--mode", "3", "f"}, "--mode: '3' is not 11, 12 or 13"},
      {{"--mode"}, "--mode needs a value"},
      {{"--scale=0", "f"}, "--scale: '0' is not a whole number from 1 to 32"},
      {{"-c", "many", "f"}, "--columns: 'many' is not a whole number from 1 to 256"},
      {{"-b", "&H-1", "f"}, "--background: '&H-1' is not a number"},
      {{"--terminal=maybe", "f"}, "--terminal: 'maybe' is not auto, always or never"},
      {{"--modes=12", "f"}, "unknown option '--modes=12'"},
  };
  // c.error names the failing case in the test output.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.error);
    const auto parsed = ParseSheetOptions(c.args);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_EQ(std::get<std::string>(parsed), c.error);
  }
}

}  // namespace
}  // namespace qv::sprites
