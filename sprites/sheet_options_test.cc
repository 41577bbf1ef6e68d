/*
 * Checks how command-line arguments become option structs, for the sheet command and for import.
 * Both parsers return a variant, so a test first asserts which alternative it holds and then reads
 * the options or the error text. Refusals are compared as whole strings, which makes the wording
 * of the messages part of what is tested. The argument lists leave out the program's name and, for
 * import, the word import itself.
 */
#include "sprites/sheet_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv::sprites {
namespace {

// Takes a vector so that a test can write the arguments as a braced list. The vector lives until
// the call returns, and the result keeps its text in std::string members, so nothing in it points
// back to the arguments.
std::variant<SheetOptions, std::string> Parse(std::vector<std::string_view> args) {
  return ParseSheetOptions(args);
}

TEST(SheetOptionsTest, ReadsEveryFormOfTheOptions) {
  // Mixes the ways to give a value: joined to a short option (-m13), after an equals sign, and as
  // the next argument. &H141E1E is read as hexadecimal, 0x141E1E.
  const auto parsed = Parse({"-m13", "--background=&H141E1E", "--scale", "3", "-c", "4",
                             "--limit=0", "-t", "never", "in.tmp", "out.png"});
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

  // After "--" a leading dash no longer marks an option, so "-odd name" is the sprite file and the
  // other fields keep their defaults.
  const SheetOptions defaults = std::get<SheetOptions>(Parse({"--", "-odd name"}));
  EXPECT_EQ(defaults.mode, ScreenMode::kSixteenColour);
  EXPECT_EQ(defaults.background, -1);
  EXPECT_FALSE(defaults.scale);
  EXPECT_EQ(defaults.sprite_file, "-odd name");
  EXPECT_EQ(defaults.sheet_file, "");
  EXPECT_EQ(std::get<SheetOptions>(Parse({"-b", "0x0C0402", "f"})).background, 0x0C0402);
  EXPECT_TRUE(std::get<SheetOptions>(Parse({"x", "--help"})).help);
}

TEST(SheetOptionsTest, RefusesWhatItCannotUse) {
  // Messages give an option's long name even when the short one was typed: "-c many" is reported
  // under --columns.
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
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.error);
    const auto parsed = ParseSheetOptions(c.args);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_EQ(std::get<std::string>(parsed), c.error);
  }
}

TEST(SheetOptionsTest, GridTakesOnlyWhatAPlainGridUses) {
  const auto grid = Parse({"--grid", "-m", "11", "-c", "3", "-b", "0", "in.tmp", "grid.png"});
  ASSERT_TRUE(std::holds_alternative<SheetOptions>(grid)) << std::get<std::string>(grid);
  EXPECT_TRUE(std::get<SheetOptions>(grid).grid);
  EXPECT_EQ(std::get<SheetOptions>(grid).columns, 3);
  EXPECT_EQ(std::get<SheetOptions>(grid).sheet_file, "grid.png");
  // With one file name there is no picture to draw on, and --grid refuses instead of falling back
  // to the terminal.
  EXPECT_EQ(std::get<std::string>(Parse({"--grid", "in.tmp"})),
            "--grid needs a PICTURE.png to draw on");
  EXPECT_EQ(std::get<std::string>(Parse({"-g", "-s2", "a", "b"})),
            "--scale does not go with --grid");
  EXPECT_EQ(std::get<std::string>(Parse({"--grid=yes", "a", "b"})), "--grid takes no value");
}

TEST(ImportOptionsTest, ReadsTheOptionsAndRefusesWhatItCannotUse) {
  const std::vector<std::string_view> args = {"--mode=13", "--cell",  "large",  "--first=-20", "-b",
                                              "&H3F",      "--basic", "in.png", "out.chr"};
  const auto parsed = ParseImportOptions(args);
  ASSERT_TRUE(std::holds_alternative<ImportOptions>(parsed)) << std::get<std::string>(parsed);
  const ImportOptions& o = std::get<ImportOptions>(parsed);
  EXPECT_EQ(o.mode, ScreenMode::kTwoFiftySix);
  EXPECT_EQ(o.cell, kLargeCell);
  EXPECT_EQ(o.first, -20);
  EXPECT_EQ(o.background, 0x3F);
  EXPECT_TRUE(o.basic);
  EXPECT_EQ(o.picture, "in.png");
  EXPECT_EQ(o.output, "out.chr");

  // --scale is unknown here although the sheet command takes it, and 99 is one past the highest
  // --first.
  const struct {
    std::vector<std::string_view> args;
    const char* error;
  } kCases[] = {
      {{}, "no picture given"},
      {{"in.png"}, "no OUTPUT given"},
      {{"a", "b", "c"}, "too many arguments: 'c'"},
      {{"--cell=huge", "a", "b"}, "--cell: 'huge' is not small or large"},
      {{"--first", "99", "a", "b"}, "--first: '99' is not a whole number from -9999999 to 98"},
      {{"--mode", "3", "a", "b"}, "--mode: '3' is not 11, 12 or 13"},
      {{"--scale", "3", "a", "b"}, "unknown option '--scale'"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.error);
    const auto refused = ParseImportOptions(c.args);
    ASSERT_TRUE(std::holds_alternative<std::string>(refused));
    EXPECT_EQ(std::get<std::string>(refused), c.error);
  }
}

}  // namespace
}  // namespace qv::sprites
