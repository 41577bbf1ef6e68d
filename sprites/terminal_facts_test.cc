/*
 * Checks how the output's width and colour depth are chosen, with a fake device and settings read
 * from a map in place of the real environment.
 */
#include "sprites/terminal_facts.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace qv::sprites {
namespace {

// Reports whatever the test sets and swallows output; by default it is no terminal and has no
// size.
struct FakeDevice : TerminalDevice {
  bool terminal = false;
  std::optional<TerminalSize> size;
  bool IsTerminal() const override { return terminal; }
  std::optional<TerminalSize> Size() const override { return size; }
  void Write(std::string_view) override {}
  void Enter(std::string_view, std::string_view) override {}
  void Leave(std::string_view) override {}
};

// The settings qvsprites reads from these variables.
Settings Variables(std::map<std::string, std::string> values) {
  // Goes through the real ReadSettings, so the parsing of the variables is tested too. std::get
  // throws if the result is not a Settings.
  const auto read = ReadSettings(
      [values](const char* name) -> std::optional<std::string> {
        const auto found = values.find(name);
        if (found == values.end()) return std::nullopt;
        return found->second;
      },
      kSpriteTool);
  return std::get<Settings>(read);
}

TEST(TerminalFactsTest, WidthFromTheTerminalElseColumnsElseEighty) {
  FakeDevice device;
  device.terminal = true;
  device.size = TerminalSize{132, 40};
  TerminalFacts facts = TerminalFactsOf(device, Variables({{"COLUMNS", "60"}}));
  EXPECT_TRUE(facts.is_terminal);
  EXPECT_EQ(facts.columns, 132);

  // A terminal that cannot tell its size falls back to COLUMNS.
  device.size.reset();
  EXPECT_EQ(TerminalFactsOf(device, Variables({{"COLUMNS", "60"}})).columns, 60);
  device.terminal = false;
  device.size = TerminalSize{132, 40};  // not asked of what is not a terminal
  // "60x" is no width, so the default stays.
  facts = TerminalFactsOf(device, Variables({{"COLUMNS", "60x"}}));
  EXPECT_FALSE(facts.is_terminal);
  EXPECT_EQ(facts.columns, 80);
  EXPECT_EQ(TerminalFactsOf(device, Variables({{"COLUMNS", "-3"}})).columns, 80);
}

TEST(TerminalFactsTest, ColoursAsTheProgramsTakeThem) {
  FakeDevice device;
  EXPECT_EQ(
      TerminalFactsOf(device, Variables({{"NO_COLOR", "1"}, {"COLORTERM", "truecolor"}})).depth,
      ColourDepthFrom("1", std::nullopt, "truecolor"));
  EXPECT_EQ(TerminalFactsOf(device, Variables({{"TERM", "xterm-256color"}})).depth,
            ColourDepthFrom(std::nullopt, "xterm-256color", std::nullopt));
  // Makes the comparisons above mean something: they would also hold if every input gave the same
  // depth.
  EXPECT_NE(TerminalFactsOf(device, Variables({{"NO_COLOR", "1"}})).depth,
            TerminalFactsOf(device, Variables({{"COLORTERM", "truecolor"}})).depth);
}

}  // namespace
}  // namespace qv::sprites
