// The engine author's BASIC example, run with a BASIC interpreter against the real qvdefine
// in a verified kit: what it reads back must be what qvdefine wrote.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/program_runner.h"

namespace qv::e2e {
namespace {

// Every number of the sprite file but its terminator, in order.
std::vector<double> SpriteFileNumbers(const std::string& text) {
  std::vector<double> numbers;
  std::string item;
  for (char c : text) {
    if (c == ',' || c == '\n') {
      numbers.push_back(std::strtod(item.c_str(), nullptr));
      item.clear();
    } else if (c != '\r') {
      item += c;
    }
  }
  if (!numbers.empty()) numbers.pop_back();  // the terminator line
  return numbers;
}

// The numbers the example printed after its heading: "character N" lines and values.
std::vector<double> PrintedNumbers(const std::string& out, bool* ended) {
  std::vector<double> numbers;
  std::istringstream lines(out.substr(out.find("Read back from qvsprdef.tmp:")));
  std::string line;
  std::getline(lines, line);
  *ended = false;
  while (std::getline(lines, line)) {
    if (line == "end of file") {
      *ended = true;
      break;
    }
    if (line.rfind("character", 0) == 0) line = line.substr(9);
    char* end = nullptr;
    numbers.push_back(std::strtod(line.c_str(), &end));
    EXPECT_NE(end, line.c_str()) << "not a number: " << line;
  }
  return numbers;
}

TEST(BasicExampleE2eTest, ReadsBackWhatQvdefineWrote) {
  if (ProgramCommand(DefinerBinary()).size() > 1) {
    GTEST_SKIP() << "the script starts qvdefine itself, which runs only under the emulator "
                    "here (this machine starts no other architecture's programs itself)";
  }
  ASSERT_EQ(std::system("command -v bwbasic >/dev/null"), 0)
      << "bwbasic is missing: tools/install_dependencies.sh installs it";
  TempDir kit;
  AssembleKit(kit.path());
  RunProgram(VerifierBinary(), kit.path(), Env("QV_DISPLAY=none"));
  RunOptions options = Env("QV_DISPLAY=none");
  options.args = {QV_EXAMPLES_DIR "/run_with_bwbasic.sh"};
  const RunResult r = RunProgram("/bin/sh", kit.path(), options);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  // Neither bwbasic nor qvdefine had anything to complain of; the runner tells what it left out.
  EXPECT_EQ(
      r.err,
      "run_with_bwbasic.sh: left out 3 lines that bwbasic cannot run (SCREEN, PUT, ENVIRON)\n");
  EXPECT_EQ(ReadFile(kit / "qvdefine.err"), "");
  ASSERT_NE(r.out.find("Read back from qvsprdef.tmp:"), std::string::npos) << r.out;

  const std::string written = ReadFile(kit / "qvchrdef.tmp");
  EXPECT_EQ(written.substr(0, 15), "1\r\n787458\r\n1\r\n\"");
  EXPECT_EQ(written.substr(written.size() - 4), "99\r\n");
  const std::vector<double> expected = SpriteFileNumbers(ReadFile(kit / "qvsprdef.tmp"));
  ASSERT_EQ(expected.size(), 2u * 170);
  EXPECT_EQ(expected[0], 1);
  EXPECT_EQ(expected[170], 12.5);
  bool ended = false;
  EXPECT_EQ(PrintedNumbers(r.out, &ended), expected);
  EXPECT_TRUE(ended) << "the example stopped before the terminator:\n" << r.out;
}

}  // namespace
}  // namespace qv::e2e
