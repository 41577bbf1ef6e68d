#include "common/program/sink_from_environment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "common/runtime/run_time_error.h"
#include "common/screen/terminal_frame.h"
#include "tests/support/captured_file.h"
#include "tests/support/recording_terminal.h"
#include "tests/support/temp_directory.h"

namespace qv {
namespace {

TEST(ChooseDisplayTest, ViewAndSnapshotsFromTheVariables) {
  using O = std::optional<std::string_view>;
  const struct {
    const char* name;
    O display, snapshot, term;
    bool out_is_terminal;
    DisplayChoice expected;
  } kCases[] = {
      {"unset on a terminal", {}, {}, "xterm", true, {ViewKind::kTerminal, ""}},
      {"unset on a terminal without TERM", {}, {}, {}, true, {ViewKind::kTerminal, ""}},
      {"unset on a dumb terminal", {}, {}, "dumb", true, {ViewKind::kPlain, ""}},
      {"unset on a pipe", {}, {}, "xterm", false, {ViewKind::kPlain, ""}},
      {"terminal asked for on a pipe", "terminal", {}, "xterm", false, {ViewKind::kTerminal, ""}},
      {"plain on a terminal", "plain", {}, "xterm", true, {ViewKind::kPlain, ""}},
      {"none", "none", "", "xterm", true, {ViewKind::kNone, ""}},
      {"snapshots", "none", "out/shot", {}, false, {ViewKind::kNone, "out/shot"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto choice = ChooseDisplay({c.display, c.snapshot, c.term}, c.out_is_terminal);
    ASSERT_TRUE(std::holds_alternative<DisplayChoice>(choice));
    EXPECT_EQ(std::get<DisplayChoice>(choice), c.expected);
  }
}

TEST(ChooseDisplayTest, UnknownValueNamesTheVariableAndTheAcceptedValues) {
  for (std::string_view value : {"x", "Terminal", ""}) {
    SCOPED_TRACE(value);
    const auto choice = ChooseDisplay({value, {}, {}}, true);
    ASSERT_TRUE(std::holds_alternative<std::string>(choice));
    EXPECT_EQ(std::get<std::string>(choice), "QV_DISPLAY: unknown value '" + std::string(value) +
                                                 "' (accepted: terminal, plain, none)");
  }
}

// A refused value is echoed so that it cannot drive the terminal, and not at any length.
TEST(ChooseDisplayTest, UnknownValueIsShownEscapedAndCut) {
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
    const auto choice = ChooseDisplay({c.value, {}, {}}, true);
    ASSERT_TRUE(std::holds_alternative<std::string>(choice));
    const std::string& said = std::get<std::string>(choice);
    EXPECT_EQ(said.substr(0, 27 + c.shown.size()), "QV_DISPLAY: unknown value '" + c.shown);
    EXPECT_LT(said.size(), 200u);
  }
}

TEST(ScreenModeFromEnvironmentTest, AcceptsTheFourModesAndDefaultsTo12) {
  const struct {
    std::optional<std::string_view> value;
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
    const auto mode = ScreenModeFromEnvironment(c.value);
    if (c.expected) {
      ASSERT_TRUE(std::holds_alternative<ScreenMode>(mode));
      EXPECT_EQ(std::get<ScreenMode>(mode), *c.expected);
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(mode));
      EXPECT_EQ(std::get<std::string>(mode), "QV_SCREEN_MODE: unknown value '" +
                                                 std::string(*c.value) +
                                                 "' (accepted: 3, 11, 12, 13)");
    }
  }
}

// The sinks built are told apart by what they do with a display on a pipe.
class SinkFromEnvironmentTest : public ::testing::Test {
 protected:
  SinkFromEnvironmentTest() { display_.Print("seen"); }

  std::unique_ptr<DisplaySink> Build(DisplayVariables variables) {
    auto built = SinkFromEnvironment(variables, {pipe_, out_.get(), diagnostics_.get()});
    if (auto* error = std::get_if<std::string>(&built)) {
      ADD_FAILURE() << *error;
      return nullptr;
    }
    return std::move(std::get<std::unique_ptr<DisplaySink>>(built));
  }

  std::string Printed() { return out_.Text(); }

  testing::RecordingTerminal pipe_{/*is_terminal=*/false};  // standard output on a pipe
  testing::CapturedFile out_, diagnostics_;
  Display display_{ScreenMode::kSixteenColour};
  qv::testing::TempDir temp_;
  std::string prefix_ = temp_ / "shot";
};

TEST_F(SinkFromEnvironmentTest, UnsetOnAFileIsPlainText) {
  auto sink = Build({{}, {}, "xterm"});
  ASSERT_TRUE(sink);
  sink->BeforeEnd(display_);
  EXPECT_EQ(Printed(), "seen\n");
  EXPECT_FALSE(std::filesystem::exists(prefix_ + ".txt"));
}

TEST_F(SinkFromEnvironmentTest, SnapshotsComeAfterTheView) {
  auto sink = Build({"plain", prefix_, {}});
  ASSERT_TRUE(sink);
  sink->BeforeKeyWait(display_);
  EXPECT_EQ(Printed(), "seen\n");
  EXPECT_TRUE(std::filesystem::exists(prefix_ + ".txt"));
  EXPECT_TRUE(std::filesystem::exists(prefix_ + ".png"));
  EXPECT_EQ(diagnostics_.Text(), "");
}

TEST_F(SinkFromEnvironmentTest, SnapshotsTellTheirFailuresOnTheDiagnosticStream) {
  const std::string prefix = temp_ / "absent/shot";
  auto sink = Build({"none", prefix, {}});
  ASSERT_TRUE(sink);
  sink->BeforeEnd(display_);
  EXPECT_EQ(Printed(), "");
  EXPECT_NE(diagnostics_.Text().find("snapshot: cannot write " + prefix + ".txt: "),
            std::string::npos)
      << diagnostics_.Text();
}

TEST_F(SinkFromEnvironmentTest, NoneShowsNothingAndTerminalNeedsATerminal) {
  auto none = Build({"none", {}, {}});
  ASSERT_TRUE(none);
  none->BeforeEnd(display_);
  EXPECT_EQ(Printed(), "");
  auto terminal = Build({"terminal", {}, {}});
  ASSERT_TRUE(terminal);
  EXPECT_THROW(terminal->ModeSwitched(display_), RunTimeError);
  EXPECT_EQ(Printed(), "");
  EXPECT_EQ(pipe_.written, "");
}

TEST_F(SinkFromEnvironmentTest, TerminalViewShowsTheColoursTheVariablesAllow) {
  using O = std::optional<std::string_view>;
  const struct {
    const char* name;
    O no_color, colorterm;
    ColourDepth expected;
  } kCases[] = {
      {"NO_COLOR", "1", "truecolor", ColourDepth::kNone},
      {"COLORTERM", {}, "truecolor", ColourDepth::kTrueColour},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    testing::RecordingTerminal terminal;
    auto built = SinkFromEnvironment({"terminal", {}, "xterm", c.no_color, c.colorterm},
                                     {terminal, out_.get(), diagnostics_.get()});
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<DisplaySink>>(built));
    auto& sink = std::get<std::unique_ptr<DisplaySink>>(built);
    sink->ModeSwitched(display_);
    // A terminal that cannot tell its size is taken as 80 x 24.
    EXPECT_NE(terminal.written.find(ComposeFrame(display_, 80, 24, c.expected)), std::string::npos);
    sink->AfterEnd(display_, true);
    EXPECT_FALSE(terminal.entered);
  }
}

TEST_F(SinkFromEnvironmentTest, UnknownValueIsAnError) {
  const auto built = SinkFromEnvironment({"tty", {}, {}}, {pipe_, out_.get(), diagnostics_.get()});
  ASSERT_TRUE(std::holds_alternative<std::string>(built));
  EXPECT_EQ(std::get<std::string>(built),
            "QV_DISPLAY: unknown value 'tty' (accepted: terminal, plain, none)");
}

}  // namespace
}  // namespace qv
