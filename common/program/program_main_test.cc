#include "common/program/program_main.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "common/program/fatal_error_report.h"
#include "common/program/program_environment.h"
#include "common/runtime/run_time_error.h"
#include "tests/support/captured_file.h"
#include "tests/support/counting_keyboard.h"
#include "tests/support/fatal_error_screen.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/recording_terminal.h"

namespace qv {
namespace {

using testing::CapturedFile;
using testing::CountingKeyboard;
using testing::IsFatalErrorScreen;
using testing::MemoryFileSystem;
using testing::RecordingTerminal;

class NoCommands : public CommandInterpreter {
 public:
  void Run(std::string_view) override {}
};

// A whole program's set-up on doubles: the variables, the terminal and the files are the
// test's, and the streams are captured.
class ProgramMainTest : public ::testing::Test {
 protected:
  ProgramMainTest() {
    auto keyboard_double = std::make_unique<CountingKeyboard>();
    keyboard = keyboard_double.get();
    auto terminal_double = std::make_unique<RecordingTerminal>(/*is_terminal=*/false);
    terminal = terminal_double.get();
    platform = ProgramPlatform{
        .keyboard = std::move(keyboard_double),
        .terminal = std::move(terminal_double),
        .commands = std::make_unique<NoCommands>(),
        .open_files = [this]() -> std::unique_ptr<FileSystem> {
          ++opened;
          if (open_failure) throw *open_failure;
          auto files = std::make_unique<MemoryFileSystem>();
          files->Put("qvcon.qv_", "marker");
          return files;
        },
        .environment = [this](const char* name) -> std::optional<std::string> {
          const auto found = variables.find(name);
          if (found == variables.end()) return std::nullopt;
          return found->second;
        },
        .out = out.get(),
        .diagnostics = diagnostics.get(),
        .diagnostics_stream = nullptr,
    };
  }

  int Run(const ProgramRun& run) { return RunProgramWith("QVVERIFY", platform, run); }

  std::map<std::string, std::string> variables;
  std::optional<RunTimeError> open_failure;
  int opened = 0;
  CapturedFile out, diagnostics;
  CountingKeyboard* keyboard;
  RecordingTerminal* terminal;
  ProgramPlatform platform;
};

TEST_F(ProgramMainTest, TheRunGetsTheDisplayTheSettingsAskForAndThePlatformsSeams) {
  variables = {{"QV_DISPLAY", "plain"}, {"QV_SCREEN_MODE", "13"}};
  const int status = Run([&](Console& console, FileSystem& files, ProgramPlatform& given) {
    EXPECT_EQ(&given, &platform);
    EXPECT_EQ(console.display().mode(), ScreenMode::kTwoFiftySix);
    EXPECT_TRUE(files.Stat("qvcon.qv_"));
    console.display().Print("shown");
    console.WaitForKey();
    console.End();
    return 7;
  });
  EXPECT_EQ(status, 7);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(keyboard->waits, 1);
  EXPECT_EQ(out.Text(), "shown\n");
  EXPECT_EQ(terminal->written, "");
  EXPECT_EQ(diagnostics.Text(), "");
}

TEST_F(ProgramMainTest, TheTerminalViewDrawsOnThePlatformsTerminal) {
  terminal->is_terminal = true;
  variables = {{"TERM", "xterm"}};
  Run([](Console& console, FileSystem&, ProgramPlatform&) {
    console.SetMode(ScreenMode::kSixteenColour);
    console.End();
    return 0;
  });
  EXPECT_NE(terminal->written.find("\x1b[?1049h"), std::string::npos);
  EXPECT_FALSE(terminal->entered);
  EXPECT_EQ(out.Text(), "");
}

TEST_F(ProgramMainTest, ASettingThatIsNotAcceptedEndsBeforeTheFilesAreOpened) {
  for (const auto& [variable, value, said] : {
           std::tuple{"QV_DISPLAY", "tty",
                      "qvverify: QV_DISPLAY: unknown value 'tty' (accepted: terminal, plain, "
                      "none)\n"},
           std::tuple{"QV_SCREEN_MODE", "7",
                      "qvverify: QV_SCREEN_MODE: unknown value '7' (accepted: 3, 11, 12, 13)\n"},
       }) {
    SCOPED_TRACE(variable);
    variables = {{variable, value}};
    CapturedFile said_here;
    platform.diagnostics = said_here.get();
    bool ran = false;
    EXPECT_EQ(Run([&](Console&, FileSystem&, ProgramPlatform&) { return ran = true, 0; }),
              kEnvironmentErrorExitStatus);
    EXPECT_FALSE(ran);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(said_here.Text(), said);
  }
  EXPECT_EQ(out.Text(), "");
}

TEST_F(ProgramMainTest, AnErrorNoTrapCaughtEndsInTheFatalErrorReport) {
  variables = {{"QV_DISPLAY", "none"}};
  for (const bool at_open : {true, false}) {
    SCOPED_TRACE(at_open ? "the directory cannot be opened" : "the run lets one through");
    const RunTimeError error(ErrorCode::kPathFileAccessError, "the kit's directory");
    open_failure.reset();
    if (at_open) open_failure = error;
    CapturedFile screen, said;
    platform.out = screen.get();
    platform.diagnostics = said.get();
    keyboard->reads = 0;
    bool ran = false;
    const int status = Run([&](Console&, FileSystem&, ProgramPlatform&) -> int {
      ran = true;
      throw error;
    });
    EXPECT_EQ(status, kFatalErrorExitStatus);
    EXPECT_EQ(ran, !at_open);
    EXPECT_TRUE(IsFatalErrorScreen(screen.Text(), "Path/File access error", "QVVERIFY"))
        << screen.Text();
    EXPECT_EQ(said.Text(), "qvverify: 75 Path/File access error: the kit's directory\n");
    EXPECT_EQ(keyboard->reads, 1);
  }
}

}  // namespace
}  // namespace qv
