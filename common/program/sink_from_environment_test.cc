/*
 * Checks first the choice of a view, then the sinks built from that choice. SettingsOf passes its
 * values through the real ReadSettings, so the tests start from variables as a user would set
 * them. The fixture holds a display with one printed word, a terminal double that says it is a
 * pipe, and captured files for the two streams; each test builds a sink, calls its events by hand
 * and looks at what reached the streams, the terminal or the disk.
 */
#include "common/program/sink_from_environment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "common/runtime/run_time_error.h"
#include "common/runtime/shown_value.h"
#include "common/screen/terminal_frame.h"
#include "tests/support/captured_file.h"
#include "tests/support/recording_terminal.h"
#include "tests/support/temp_directory.h"

namespace qv {
namespace {

// The settings as ReadSettings gives them for these values of QV_DISPLAY, QV_SNAPSHOT and
// TERM (nullopt: unset).
Settings SettingsOf(std::optional<std::string> display, std::optional<std::string> snapshot,
                    std::optional<std::string> term, std::optional<std::string> no_color = {},
                    std::optional<std::string> colorterm = {}) {
  const std::map<std::string, std::optional<std::string>> values = {
      {"QV_DISPLAY", display}, {"QV_SNAPSHOT", snapshot}, {"TERM", term},
      {"NO_COLOR", no_color},  {"COLORTERM", colorterm},
  };
  auto read = ReadSettings(
      [&values](const char* name) -> std::optional<std::string> {
        // A name missing from the map and one mapped to nullopt both come back as unset.
        const auto found = values.find(name);
        return found == values.end() ? std::nullopt : found->second;
      },
      kScreenPrograms);
  // The refusal's text is put on record first, because std::get throws when the result holds an
  // error and would not say which value was at fault.
  if (auto* error = std::get_if<std::string>(&read)) ADD_FAILURE() << *error;
  return std::get<Settings>(read);
}

TEST(ChooseDisplayTest, ViewAndSnapshotsFromTheVariables) {
  using O = std::optional<std::string>;
  // The view asked for wins over what the output is, as "terminal" on a pipe and "plain" on a
  // terminal show; TERM and the kind of output count only when QV_DISPLAY is unset. An empty
  // QV_SNAPSHOT gives the same choice as an unset one.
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
    EXPECT_EQ(ChooseDisplay(SettingsOf(c.display, c.snapshot, c.term), c.out_is_terminal),
              c.expected);
  }
}

// The sinks built are told apart by what they do with a display on a pipe.
class SinkFromEnvironmentTest : public ::testing::Test {
 protected:
  SinkFromEnvironmentTest() { display_.Print("seen"); }

  std::unique_ptr<DisplaySink> Build(const Settings& settings) {
    return SinkFromEnvironment(settings, {pipe_, out_.get(), diagnostics_.get()});
  }

  std::string Printed() { return out_.Text(); }

  testing::RecordingTerminal pipe_{/*is_terminal=*/false};  // standard output on a pipe
  testing::CapturedFile out_, diagnostics_;
  Display display_{ScreenMode::kSixteenColour};
  qv::testing::TempDir temp_;
  // Members are initialised in the order they are declared, so temp_ has to stand above the prefix
  // built from it.
  std::string prefix_ = temp_ / "shot";
};

TEST_F(SinkFromEnvironmentTest, UnsetOnAFileIsPlainText) {
  auto sink = Build(SettingsOf({}, {}, "xterm"));
  ASSERT_TRUE(sink);
  sink->BeforeEnd(display_);
  EXPECT_EQ(Printed(), "seen\n");
  EXPECT_FALSE(std::filesystem::exists(prefix_ + ".txt"));
}

TEST_F(SinkFromEnvironmentTest, SnapshotsComeAfterTheView) {
  // With QV_DISPLAY set to "plain", the unset TERM has no say in the view.
  auto sink = Build(SettingsOf("plain", prefix_, {}));
  ASSERT_TRUE(sink);
  sink->BeforeKeyWait(display_);
  EXPECT_EQ(Printed(), "seen\n");
  EXPECT_TRUE(std::filesystem::exists(prefix_ + ".txt"));
  EXPECT_TRUE(std::filesystem::exists(prefix_ + ".png"));
  EXPECT_EQ(diagnostics_.Text(), "");
}

TEST_F(SinkFromEnvironmentTest, SnapshotsTellTheirFailuresOnTheDiagnosticStream) {
  // The directory "absent" is not made, so the snapshot cannot be written. With the view "none",
  // whatever is told can only come from the snapshot sink.
  const std::string prefix = temp_ / "absent/shot";
  auto sink = Build(SettingsOf("none", prefix, {}));
  ASSERT_TRUE(sink);
  // The failure is told and not thrown: the call returns, and the text is then looked for on the
  // diagnostic stream.
  sink->BeforeEnd(display_);
  EXPECT_EQ(Printed(), "");
  EXPECT_NE(diagnostics_.Text().find("snapshot: cannot write " + ShownValue(prefix) + ".txt: "),
            std::string::npos)
      << diagnostics_.Text();
}

TEST_F(SinkFromEnvironmentTest, NoneShowsNothingAndTerminalNeedsATerminal) {
  auto none = Build(SettingsOf("none", {}, {}));
  ASSERT_TRUE(none);
  none->BeforeEnd(display_);
  EXPECT_EQ(Printed(), "");
  auto terminal = Build(SettingsOf("terminal", {}, {}));
  ASSERT_TRUE(terminal);
  // Building the terminal view on a pipe succeeds; the error comes only with the first mode
  // switch. Nothing may have been written by then, neither to the stream nor to the terminal.
  EXPECT_THROW(terminal->ModeSwitched(display_), RunTimeError);
  EXPECT_EQ(Printed(), "");
  EXPECT_EQ(pipe_.written, "");
}

TEST_F(SinkFromEnvironmentTest, TerminalViewShowsTheColoursTheVariablesAllow) {
  using O = std::optional<std::string>;
  // Both cases set COLORTERM to "truecolor", so the first shows that NO_COLOR overrides it.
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
    // Each case has a fresh terminal, so a frame found in `written` was drawn with that case's
    // colours. It is declared before the sink, which refers to it and is destroyed first.
    testing::RecordingTerminal terminal;
    auto sink = SinkFromEnvironment(SettingsOf("terminal", {}, "xterm", c.no_color, c.colorterm),
                                    {terminal, out_.get(), diagnostics_.get()});
    sink->ModeSwitched(display_);
    // A terminal that cannot tell its size is taken as 80 x 24.
    EXPECT_NE(terminal.written.find(ComposeFrame(display_, 80, 24, c.expected)), std::string::npos);
    // The end of the run must give the terminal back, which the double shows by no longer being
    // entered.
    sink->AfterEnd(display_, true);
    EXPECT_FALSE(terminal.entered);
  }
}

}  // namespace
}  // namespace qv
