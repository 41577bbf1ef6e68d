// The GW-BASIC-style example engine, run with PC-BASIC against the real qvdefine in a verified
// kit, its own input a pipe that stays open as a parent's would: it PUTs every block it reads
// back and compares the pixels with the shapes it wrote.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/program_runner.h"

namespace qv::e2e {
namespace {

// PC-BASIC's screen output, its CRs dropped.
std::string Lines(const std::string& out) {
  std::string text;
  for (char c : out)
    if (c != '\r') text += c;
  return text;
}

struct EngineRun {
  RunResult result;
  double seconds = 0;
};

EngineRun RunEngine(const std::string& kit, const std::string& home, const std::string& program,
                    const std::string& mode) {
  RunOptions options;
  options.input_stays_open = true;
  options.time_limit_seconds = 90;
  // A setting of the caller's must not reach qvdefine: the engine's ENVIRON line does.
  options.env = {"HOME=" + home, "QV_SCREEN_MODE=12"};  // PC-BASIC keeps its settings there
  options.args = {QV_EXAMPLES_DIR "/run_with_pcbasic.sh", kit, program, mode};
  const auto start = std::chrono::steady_clock::now();
  EngineRun run{RunProgram("/bin/sh", kit, options)};
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return run;
}

class PcBasicExampleE2eTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (ProgramCommand(DefinerBinary()).size() > 1) {
      GTEST_SKIP() << "the interpreter starts qvdefine itself, which runs only under the "
                      "emulator here (this machine starts no other architecture's programs)";
    }
    ASSERT_EQ(std::system("command -v pcbasic >/dev/null"), 0)
        << "pcbasic is missing: tools/install_dependencies.sh installs python3-pcbasic";
    AssembleKit(kit_.path());
    RunProgram(VerifierBinary(), kit_.path(), Env("QV_DISPLAY=none"));
  }
  TempDir kit_, home_;
};

TEST_P(PcBasicExampleE2eTest, PutsEveryBlockPixelForPixel) {
  const EngineRun run = RunEngine(kit_.path(), home_.path(), "", GetParam());
  const std::string out = Lines(run.result.out);
  EXPECT_EQ(run.result.signal, 0) << "the run did not end:\n" << out;
  EXPECT_EQ(run.result.exit_status, 0) << run.result.err;
  EXPECT_EQ(run.result.err, "");
  // Each cell's run read back its shapes (the empty record left out) and the terminator; a
  // character number read back unlike the one written would be told, and counted.
  EXPECT_EQ(out,
            "small cell: 7 shapes read back, terminator 99 \n"
            "large cell: 3 shapes read back, terminator 99 \n"
            "differing pixels: 0 \n");
  EXPECT_EQ(ReadFile(kit_ / "qvdefine.err"), "");
  EXPECT_LT(run.seconds, 60) << "the run took " << run.seconds << " s";
}

INSTANTIATE_TEST_SUITE_P(Modes, PcBasicExampleE2eTest, ::testing::Values("12", "11"),
                         [](const auto& info) { return std::string("Mode") + info.param; });

// The comparison sees a wrong block: without its ENVIRON line the engine in SCREEN 2 gets the
// blocks of mode 12, which the kit's unset setting means, with no error at all.
TEST_F(PcBasicExampleE2eTest, WithoutItsEnvironLineTheModeElevenEngineSeesWrongPixels) {
  std::string program = ReadFile(QV_EXAMPLES_DIR "/engine_pcbasic.bas");
  const std::string line = "120 ENVIRON \"QV_SCREEN_MODE=\" + M$\n";
  const std::size_t at = program.find(line);
  ASSERT_NE(at, std::string::npos);
  program.replace(at, line.size(), "120 REM\n");
  const std::string path = kit_ / "forgets.bas";
  WriteFile(path, program);
  const EngineRun run = RunEngine(kit_.path(), home_.path(), path, "11");
  const std::string out = Lines(run.result.out);
  EXPECT_NE(out.find("small cell: 7 shapes read back, terminator 99"), std::string::npos) << out;
  const std::size_t differ = out.find("differing pixels:");
  ASSERT_NE(differ, std::string::npos) << out;
  EXPECT_GT(std::atoi(out.c_str() + differ + 17), 100) << out;
}

// The runner takes modes 12 and 11 only, and the wrapper only the form PC-BASIC starts it in,
// "/C COMMAND" (the command run by sh in the current directory).
TEST(PcBasicRunnerTest, TakesOnlyWhatItIsMadeFor) {
  TempDir dir;
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    const char* out;
  } cases[] = {
      {"mode 13", {QV_EXAMPLES_DIR "/run_with_pcbasic.sh", dir.path(), "", "13"}, 2, ""},
      {"no kit", {QV_EXAMPLES_DIR "/run_with_pcbasic.sh"}, 2, ""},
      {"the wrapper's form",
       {QV_EXAMPLES_DIR "/pcbasic_shell.sh", "/C", "echo ran in; pwd"},
       0,
       "ran in\n"},
      {"another form", {QV_EXAMPLES_DIR "/pcbasic_shell.sh", "-c", "echo ran"}, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunOptions options;
    options.args = c.args;
    const RunResult r = RunProgram("/bin/sh", dir.path(), options);
    EXPECT_EQ(r.exit_status, c.status) << r.err;
    if (c.status == 0) {
      EXPECT_EQ(r.out, c.out + dir.path() + "\n");
    } else {
      EXPECT_EQ(r.out, "");
      EXPECT_NE(r.err, "");
    }
  }
}

}  // namespace
}  // namespace qv::e2e
