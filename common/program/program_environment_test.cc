#include "common/program/program_environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "common/runtime/shown_value.h"
#include "tests/support/captured_file.h"
#include "tests/support/recording_terminal.h"
#include "tests/support/temp_directory.h"

namespace qv {
namespace {

using Variables = std::map<std::string, std::string>;

const char kModeRefused[] = "QV_SCREEN_MODE: unknown value 'x' (accepted: 3, 11, 12, 13)";
const char kDisplayRefused[] = "QV_DISPLAY: unknown value 'tty' (accepted: terminal, plain, none)";

// A platform of doubles whose environment is the test's: `lookup` answers for it.
class ProgramEnvironmentTest : public ::testing::Test {
 protected:
  std::variant<ProgramEnvironment, std::string> Read(EnvironmentLookup lookup,
                                                     bool out_is_terminal) {
    platform_.terminal = std::make_unique<testing::RecordingTerminal>(out_is_terminal);
    platform_.environment = std::move(lookup);
    platform_.out = out_.get();
    platform_.diagnostics = diagnostics_.get();
    return ProgramEnvironmentFrom(platform_);
  }

  // The values of `variables`, each handed out as a copy that is gone after the call.
  static EnvironmentLookup LookupIn(Variables variables) {
    return [variables = std::move(variables)](const char* name) -> std::optional<std::string> {
      const auto it = variables.find(name);
      if (it == variables.end()) return std::nullopt;
      return it->second;
    };
  }

  testing::CapturedFile out_, diagnostics_;
  ProgramPlatform platform_;  // outlives the sinks made from it
};

TEST_F(ProgramEnvironmentTest, StartModeAndSinkOrTheFirstRefusedVariable) {
  using O = std::optional<std::string>;
  const struct {
    const char* name;
    O screen_mode, display;  // QV_SCREEN_MODE, QV_DISPLAY; TERM is xterm
    bool out_is_terminal;
    std::optional<ScreenMode> mode;  // nullopt: refused with `error`
    std::string error;
  } kCases[] = {
      {"nothing set, on a pipe", {}, {}, false, ScreenMode::kSixteenColour, ""},
      {"nothing set, on a terminal", {}, {}, true, ScreenMode::kSixteenColour, ""},
      {"text mode", "3", {}, false, ScreenMode::kText, ""},
      {"mode 13 and no view", "13", "none", false, ScreenMode::kTwoFiftySix, ""},
      {"mode refused", "x", {}, false, {}, kModeRefused},
      {"view refused", "11", "tty", false, {}, kDisplayRefused},
      {"both refused: the mode is named", "x", "tty", true, {}, kModeRefused},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Variables variables{{"TERM", "xterm"}};
    if (c.screen_mode) variables["QV_SCREEN_MODE"] = *c.screen_mode;
    if (c.display) variables["QV_DISPLAY"] = *c.display;
    auto read = Read(LookupIn(variables), c.out_is_terminal);
    if (c.mode) {
      ASSERT_TRUE(std::holds_alternative<ProgramEnvironment>(read)) << std::get<std::string>(read);
      const auto& environment = std::get<ProgramEnvironment>(read);
      EXPECT_EQ(environment.start_mode, *c.mode);
      EXPECT_NE(environment.sink, nullptr);
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(read));
      EXPECT_EQ(std::get<std::string>(read), c.error);
    }
  }
}

TEST_F(ProgramEnvironmentTest, AsksForEveryVariableItDocuments) {
  std::set<std::string> asked;
  const auto read = Read(
      [&asked](const char* name) -> std::optional<std::string> {
        asked.insert(name);
        return std::nullopt;
      },
      false);
  ASSERT_TRUE(std::holds_alternative<ProgramEnvironment>(read));
  EXPECT_EQ(asked, (std::set<std::string>{"QV_SCREEN_MODE", "QV_DISPLAY", "QV_SNAPSHOT", "NO_COLOR",
                                          "TERM", "COLORTERM"}));
}

// The looked-up values are gone when the call returns: the sink must hold copies.
TEST_F(ProgramEnvironmentTest, SnapshotPrefixOutlivesTheLookup) {
  const testing::TempDir temp;
  const std::string prefix = temp / "shot";
  auto read = Read(LookupIn({{"QV_DISPLAY", "none"}, {"QV_SNAPSHOT", prefix}}), false);
  platform_.environment = nullptr;  // the lookup and every value it kept are gone
  ASSERT_TRUE(std::holds_alternative<ProgramEnvironment>(read));
  auto& environment = std::get<ProgramEnvironment>(read);
  Display display(environment.start_mode);
  display.Print("seen");
  environment.sink->BeforeEnd(display);
  EXPECT_TRUE(std::filesystem::exists(prefix + ".txt"));
  EXPECT_TRUE(std::filesystem::exists(prefix + ".png"));
  EXPECT_EQ(diagnostics_.Text(), "");
}

// Whichever program it is, a snapshot named like one of the kit's files is refused where
// the sink is made, and one in another name is written.
TEST_F(ProgramEnvironmentTest, SnapshotNamedLikeAKitFileIsRefused) {
  const testing::TempDir temp;
  const struct {
    std::string prefix;
    std::string kit_file;  // empty: written
  } kCases[] = {
      {temp / "readme", "readme.txt"},
      {temp / "QVMANUAL", "qvmanual.txt"},
      {temp / "qvcode", "qvcode.txt"},
      {temp / "readme2", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.prefix);
    const std::size_t said_before = diagnostics_.Text().size();
    auto read = Read(LookupIn({{"QV_DISPLAY", "none"}, {"QV_SNAPSHOT", c.prefix}}), false);
    ASSERT_TRUE(std::holds_alternative<ProgramEnvironment>(read));
    auto& environment = std::get<ProgramEnvironment>(read);
    Display display(environment.start_mode);
    environment.sink->BeforeEnd(display);
    const std::string said = diagnostics_.Text().substr(said_before);
    if (c.kit_file.empty()) {
      EXPECT_EQ(said, "");
      EXPECT_TRUE(std::filesystem::exists(c.prefix + ".txt"));
    } else {
      // The prefix as messages show a setting: escaped, and cut where it is long (a deep
      // temporary directory).
      EXPECT_EQ(said, "snapshot: " + ShownValue(c.prefix) + ".txt would replace the kit's file " +
                          c.kit_file + "; no snapshot is written\n");
      EXPECT_FALSE(std::filesystem::exists(c.prefix + ".txt"));
      EXPECT_FALSE(std::filesystem::exists(c.prefix + ".png"));
    }
  }
}

}  // namespace
}  // namespace qv
