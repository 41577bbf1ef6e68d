/*
 * Checks ReadSettings against a map that stands in for the environment, so no test depends on the
 * variables of the process that runs it. Read makes the lookup from the map and can record the
 * names asked for; Refusal builds on it for values that must be turned down, and hands back the
 * error text. The tests go from the table as a whole to the single settings, each with its
 * accepted values, its edge cases and what happens when it is unset.
 */
#include "common/program/settings.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace qv {
namespace {

using Variables = std::map<std::string, std::string>;

// What ReadSettings gives for `variables`, the others unset; `asked` collects the names
// looked up.
std::variant<Settings, std::string> Read(const Variables& variables, unsigned readers,
                                         std::set<std::string>* asked = nullptr) {
  return ReadSettings(
      [&](const char* name) -> std::optional<std::string> {
        // The name is noted before the search, so a variable that is asked for but unset counts as
        // well.
        if (asked) asked->insert(name);
        const auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
      },
      readers);
}

std::string Refusal(const Variables& variables, unsigned readers = kScreenPrograms) {
  auto read = Read(variables, readers);
  // A value that was accepted is reported as a failure here, and the empty text returned keeps
  // std::get from throwing on the wrong alternative.
  if (!std::holds_alternative<std::string>(read)) {
    ADD_FAILURE() << "not refused";
    return "";
  }
  return std::get<std::string>(read);
}

TEST(SettingsTest, EachProgramAsksForItsOwnAndNothingElse) {
  const struct {
    const char* name;
    unsigned readers;
    std::set<std::string> asked;
  } kCases[] = {
      {"qvverify and qvdefine",
       kScreenPrograms,
       {"QV_SCREEN_MODE", "QV_DISPLAY", "QV_SNAPSHOT", "NO_COLOR", "TERM", "COLORTERM"}},
      {"qvsprites", kSpriteTool, {"NO_COLOR", "TERM", "COLORTERM", "COLUMNS"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::set<std::string> asked;
    // With no variable set nothing can be refused, so the reading reaches the end of the table and
    // `asked` holds every name meant for these readers.
    EXPECT_TRUE(std::holds_alternative<Settings>(Read({}, c.readers, &asked)));
    EXPECT_EQ(asked, c.asked);
  }
  // A value that the screen programs refuse is no concern of qvsprites.
  EXPECT_TRUE(std::holds_alternative<Settings>(
      Read({{"QV_DISPLAY", "tty"}, {"QV_SCREEN_MODE", "7"}}, kSpriteTool)));
}

TEST(SettingsTest, TheTableNamesEachSettingOnceWithWhatARefusalAccepts) {
  std::set<std::string_view> names;
  for (const SettingRow& row : SettingRows()) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(names.insert(row.name).second);
    EXPECT_NE(row.readers, 0u);
    EXPECT_FALSE(row.meaning.empty());
    EXPECT_FALSE(row.when_unset.empty());
    // A row that refuses the empty value names what it accepts, and one that takes every
    // value names nothing.
    Settings settings;
    // The empty value tells the two kinds of row apart. TakeScreenMode and TakeView refuse it and
    // must list what they accept; TakeText keeps it and TakeColumns passes it over, so their lists
    // must be empty. A new row whose function and list disagree fails here.
    EXPECT_EQ(row.take("", settings), row.accepted.empty());
  }
}

TEST(SettingsTest, UnsetMeansTheDefaults) {
  // Both reader bits together select every row, so each field's default is checked after its
  // variable has been looked up and found unset.
  const auto read = Read({}, kScreenPrograms | kSpriteTool);
  ASSERT_TRUE(std::holds_alternative<Settings>(read));
  const Settings& settings = std::get<Settings>(read);
  EXPECT_EQ(settings.start_mode, ScreenMode::kSixteenColour);
  EXPECT_FALSE(settings.view);
  EXPECT_EQ(settings.snapshot_prefix, "");
  EXPECT_FALSE(settings.no_color || settings.term || settings.colorterm || settings.columns);
}

TEST(SettingsTest, AcceptsTheFourModesAndDefaultsTo12) {
  // No value stands for an unset variable, and no expected mode for a refusal. The empty string is
  // a value like "12h" and is refused, unlike an unset variable, which gives mode 12.
  const struct {
    std::optional<std::string> value;
    std::optional<ScreenMode> expected;
  } kCases[] = {
      {{}, ScreenMode::kSixteenColour},
      {"3", ScreenMode::kText},
      {"11", ScreenMode::kTwoColour},
      {"12", ScreenMode::kSixteenColour},
      {"13", ScreenMode::kTwoFiftySix},
      {"12h", {}},
      {"", {}},
      {"0x12", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value.value_or("(unset)"));
    Variables variables;
    // The map gets an entry only for a value that is there, since an entry with an empty text
    // would be a set variable.
    if (c.value) variables["QV_SCREEN_MODE"] = *c.value;
    if (c.expected) {
      const auto read = Read(variables, kScreenPrograms);
      ASSERT_TRUE(std::holds_alternative<Settings>(read));
      EXPECT_EQ(std::get<Settings>(read).start_mode, *c.expected);
    } else {
      EXPECT_EQ(Refusal(variables),
                "QV_SCREEN_MODE: unknown value '" + *c.value + "' (accepted: 3, 11, 12, 13)");
    }
  }
}

TEST(SettingsTest, TheViewIsOneOfThreeNamesAndTheFirstRefusalIsTold) {
  // The names are matched exactly, so "Terminal" with a capital is refused just as "x" is.
  const struct {
    std::string value;
    std::optional<ViewKind> view;
  } kCases[] = {
      {"terminal", ViewKind::kTerminal},
      {"plain", ViewKind::kPlain},
      {"none", ViewKind::kNone},
      {"x", {}},
      {"Terminal", {}},
      {"", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    if (c.view) {
      const auto read = Read({{"QV_DISPLAY", c.value}}, kScreenPrograms);
      ASSERT_TRUE(std::holds_alternative<Settings>(read));
      EXPECT_EQ(std::get<Settings>(read).view, c.view);
    } else {
      EXPECT_EQ(Refusal({{"QV_DISPLAY", c.value}}),
                "QV_DISPLAY: unknown value '" + c.value + "' (accepted: terminal, plain, none)");
    }
  }
  // Both values are bad, and the refusal names QV_SCREEN_MODE because its row comes first in the
  // table; the order in which the map is written plays no part.
  EXPECT_EQ(Refusal({{"QV_DISPLAY", "tty"}, {"QV_SCREEN_MODE", "x"}}),
            "QV_SCREEN_MODE: unknown value 'x' (accepted: 3, 11, 12, 13)");
}

// A refused value is echoed so that it cannot drive the terminal, and not at any length.
TEST(SettingsTest, RefusedValueIsShownEscapedAndCut) {
  // Each expected text runs on past the value, to show where it ends. At 64 bytes the value is
  // whole and the accepted values follow its closing quote; at 65 it is cut to 64 and dots, and
  // its length follows. The two bytes of a UTF-8 letter, c3 a9, are escaped one by one.
  const struct {
    std::string value;
    std::string shown;
  } kCases[] = {
      {"\x1b]0;owned\x07\x1b[2J", "\\x1b]0;owned\\x07\\x1b[2J'"},
      {"a\\b\tc\r\n\x9b\xc3\xa9", "a\\x5cb\\x09c\\x0d\\x0a\\x9b\\xc3\\xa9'"},
      {"del\x7f", "del\\x7f'"},
      {std::string(64, 'y'), std::string(64, 'y') + "' (accepted:"},
      {std::string(65, 'z'), std::string(64, 'z') + "...' (65 bytes;"},
      {std::string(100000, 'x'), std::string(64, 'x') + "...' (100000 bytes;"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.shown);
    const std::string said = Refusal({{"QV_DISPLAY", c.value}});
    // 27 is the length of "QV_DISPLAY: unknown value '", so the comparison covers that opening and
    // the expected text, and leaves out the rest.
    EXPECT_EQ(said.substr(0, 27 + c.shown.size()), "QV_DISPLAY: unknown value '" + c.shown);
    // The bound holds whatever the value's length: for the 100000 bytes the whole text comes to
    // 143 characters.
    EXPECT_LT(said.size(), 200u);
  }
}

TEST(SettingsTest, TextSettingsAreKeptAsSet) {
  const auto read = Read({{"QV_SNAPSHOT", "out/shot"},
                          {"NO_COLOR", ""},
                          {"TERM", "xterm-256color"},
                          {"COLORTERM", "24bit"}},
                         kScreenPrograms);
  ASSERT_TRUE(std::holds_alternative<Settings>(read));
  const Settings& settings = std::get<Settings>(read);
  EXPECT_EQ(settings.snapshot_prefix, "out/shot");
  // NO_COLOR set to nothing stays an empty text and does not become unset; whoever uses the field
  // has to tell the two apart.
  EXPECT_EQ(settings.no_color, "");
  EXPECT_EQ(settings.term, "xterm-256color");
  EXPECT_EQ(settings.colorterm, "24bit");
}

// A width that is no whole number above 0 is passed over as if unset, never refused.
TEST(SettingsTest, ColumnsIsAWholeNumberAboveZeroOrNothing) {
  // 2147483647 is the largest 32-bit int and is kept, while one more overflows and is dropped.
  // "60x" and " 60" show that neither a tail nor a leading blank is let through.
  const struct {
    const char* value;
    std::optional<int> columns;
  } kCases[] = {
      {"60", 60},  {"1", 1}, {"2147483647", 2147483647}, {"0", {}}, {"-3", {}}, {"60x", {}},
      {" 60", {}}, {"", {}}, {"2147483648", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    const auto read = Read({{"COLUMNS", c.value}}, kSpriteTool);
    ASSERT_TRUE(std::holds_alternative<Settings>(read));
    EXPECT_EQ(std::get<Settings>(read).columns, c.columns);
  }
}

}  // namespace
}  // namespace qv
