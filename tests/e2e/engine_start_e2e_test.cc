// The guide's lines that start qvdefine, run as each interpreter runs them, with the engine's
// own input a pipe that stays open: on a verified kit, an unverified one and without
// qvchrdef.tmp each returns within seconds, and the engine sees what the guide says it sees.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/program_runner.h"

namespace qv::e2e {
namespace {

// The guide's start lines for QB64 on Linux and macOS, whose SHELL hands its command to sh
// (QB64 itself is not run here), and the PC-BASIC engine's lines that start qvdefine and tell
// its failure: both are held to the guide below.
const char kQb64LinuxCommand[] = "./qvdefine </dev/null 2>qvdefine.err";
const char kPcBasicEngine[] =
    "10 SCREEN 9: ENVIRON \"QV_SCREEN_MODE=12\"\n"
    "20 ON ERROR GOTO 100\n"
    "30 KILL \"qvsprdef.tmp\"\n"
    "40 SHELL \"./qvdefine </dev/null 2>qvdefine.err\"\n"
    "50 OPEN \"qvsprdef.tmp\" FOR INPUT AS #1\n"
    "60 CLOSE #1: PRINT \"qvdefine built the shapes\": SYSTEM\n"
    "100 IF ERL = 30 AND ERR = 53 THEN RESUME 40\n"
    "110 IF ERL <> 50 OR ERR <> 53 THEN ON ERROR GOTO 0\n"
    "120 C$ = \"\": OPEN \"qvdefine.err\" FOR INPUT AS #2\n"
    "130 IF NOT EOF(2) THEN LINE INPUT #2, C$\n"
    "140 CLOSE #2: PRINT \"qvdefine failed:\": PRINT C$: SYSTEM\n";

const char kGate[] = "Please run program QVVERIFY.EXE";
const char kNoDefinitions[] =
    "qvdefine: 53 File not found while opening qvchrdef.tmp [qvchrdef.tmp: No such file or "
    "directory]\n";

// The guide's code blocks are indented by four blanks.
std::string Indented(const std::string& lines) {
  std::string text;
  std::size_t from = 0;
  for (std::size_t end = lines.find('\n'); end != std::string::npos;
       from = end + 1, end = lines.find('\n', from))
    text += "    " + lines.substr(from, end + 1 - from);
  return text;
}

std::string WithoutCr(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Whether `lines` are the last lines of `text` (the whole of it, or after a line end).
bool EndsWithLines(const std::string& text, const std::string& lines) {
  return text == lines || EndsWith(text, "\n" + lines);
}

enum class Kit { kVerified, kUnverified, kNoDefinitions };

struct Case {
  const char* name;
  Kit kit;
};

const Case kCases[] = {
    {"verified kit", Kit::kVerified},
    {"unverified kit", Kit::kUnverified},
    {"no qvchrdef.tmp", Kit::kNoDefinitions},
};

class EngineStartE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (ProgramCommand(DefinerBinary()).size() > 1) {
      GTEST_SKIP() << "the interpreter starts qvdefine itself, which runs only under the "
                      "emulator here (this machine starts no other architecture's programs)";
    }
  }

  // A kit as the case has it, with the sprite file of an earlier run that the engine removes.
  void MakeKit(const Case& c) {
    kit_.emplace();
    AssembleKit(kit_->path());
    if (c.kit != Kit::kUnverified)
      RunProgram(VerifierBinary(), kit_->path(), Env("QV_DISPLAY=none"));
    if (c.kit != Kit::kNoDefinitions) {
      std::string definitions = "1\r\n0\r\n5\r\n";
      for (int row = 0; row < 12; ++row) definitions += "\"0123456789ABCDEF\"\r\n";
      WriteFile(*kit_ / "qvchrdef.tmp", definitions + "99\r\n");
    }
    WriteFile(*kit_ / "qvsprdef.tmp", "old\r\n99\r\n");
  }

  // Runs the engine's side with an open pipe as its input; fails a run that takes long.
  RunResult Run(const std::string& binary, std::vector<std::string> args,
                std::vector<std::string> env = {}) {
    RunOptions options;
    options.input_stays_open = true;
    options.time_limit_seconds = 30;
    options.env = std::move(env);
    options.args = std::move(args);
    const auto start = std::chrono::steady_clock::now();
    RunResult r = RunProgram(binary, kit_->path(), options);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.signal, 0) << "it did not return";
    EXPECT_LT(seconds, 15) << "it took " << seconds << " s";
    return r;
  }

  // What the engine finds afterwards: the sprite file only after a run that worked, and the
  // one-line cause of a failure in qvdefine.err (none for the gate's refusal).
  void ExpectOutcome(const Case& c) {
    const std::string sprites = *kit_ / "qvsprdef.tmp";
    if (c.kit == Kit::kVerified) {
      ASSERT_TRUE(Exists(sprites));
      EXPECT_EQ(ReadFile(sprites).substr(0, 3), "5\r\n");
    } else {
      EXPECT_FALSE(Exists(sprites));
    }
    EXPECT_EQ(ReadFile(*kit_ / "qvdefine.err"), c.kit == Kit::kNoDefinitions ? kNoDefinitions : "");
  }

  std::optional<TempDir> kit_;
};

TEST(EngineStartGuideTest, HoldsTheseLines) {
  const std::string guide = ReadFile(QV_DOCS_DIR "/writing_an_engine.md");
  EXPECT_NE(guide.find(Indented(kPcBasicEngine)), std::string::npos);
  EXPECT_NE(guide.find(std::string("SHELL _HIDE \"") + kQb64LinuxCommand + "\""),
            std::string::npos);
}

TEST_F(EngineStartE2eTest, PcBasic) {
  ASSERT_EQ(std::system("command -v pcbasic >/dev/null"), 0)
      << "pcbasic is missing: tools/install_dependencies.sh installs python3-pcbasic";
  TempDir home;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MakeKit(c);
    const std::string program = *kit_ / "start.bas";
    WriteFile(program, kPcBasicEngine);
    const RunResult r =
        Run("/bin/sh", {QV_EXAMPLES_DIR "/run_with_pcbasic.sh", kit_->path(), program},
            {"HOME=" + home.path()});
    EXPECT_EQ(r.err, "");
    const std::string out = WithoutCr(r.out);
    switch (c.kit) {
      case Kit::kVerified:
        EXPECT_EQ(out, "qvdefine built the shapes\n");
        break;
      // What qvdefine shows reaches PC-BASIC's screen as SHELL output, which PC-BASIC reads
      // on a thread of its own and stops taking once the command has ended: on a busy
      // machine the end of it, or all of it, can be lost. The engine tells the outcome by
      // the files, which ExpectOutcome holds, and by its own lines.
      case Kit::kUnverified:
        EXPECT_TRUE(EndsWithLines(out, "qvdefine failed:\n\n")) << out;
        break;
      case Kit::kNoDefinitions:
        EXPECT_TRUE(EndsWithLines(out, std::string("qvdefine failed:\n") + kNoDefinitions)) << out;
        break;
    }
    ExpectOutcome(c);
  }
}

TEST_F(EngineStartE2eTest, Qb64OnLinuxAsItsShellRunsIt) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MakeKit(c);
    std::remove((*kit_ / "qvsprdef.tmp").c_str());  // the engine's KILL
    const RunResult r = Run("/bin/sh", {"-c", kQb64LinuxCommand}, {"QV_SCREEN_MODE=12"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out.find(kGate) != std::string::npos, c.kit == Kit::kUnverified) << r.out;
    ExpectOutcome(c);
  }
}

TEST_F(EngineStartE2eTest, BwbasicThroughItsRunner) {
  ASSERT_EQ(std::system("command -v bwbasic >/dev/null"), 0)
      << "bwbasic is missing: tools/install_dependencies.sh installs it";
  for (const Case& c : {kCases[0], kCases[1]}) {  // defshape.bas writes its qvchrdef.tmp
    SCOPED_TRACE(c.name);
    MakeKit(c);
    const RunResult r = Run("/bin/sh", {QV_EXAMPLES_DIR "/run_with_bwbasic.sh"});
    const bool verified = c.kit == Kit::kVerified;
    EXPECT_EQ(Exists(*kit_ / "qvsprdef.tmp"), verified);
    EXPECT_EQ(ReadFile(*kit_ / "qvdefine.err"), "");
    EXPECT_EQ(r.out.find("Read back from qvsprdef.tmp:") != std::string::npos, verified) << r.out;
    EXPECT_EQ(r.out.find("qvdefine could not build the shapes.") != std::string::npos, !verified)
        << r.out;
  }
}

}  // namespace
}  // namespace qv::e2e
