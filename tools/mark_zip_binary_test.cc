// tools/mark_zip_binary on archives that zip made: the text bit goes and no other byte
// changes; a damaged archive is refused as it stands.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "tests/support/real_files.h"
#include "tests/support/temp_directory.h"

extern char** environ;

namespace qv {
namespace {

using qv::testing::ReadFile;
using qv::testing::WriteFile;

// Runs args[0] and returns its exit status, or -1 when it cannot be started or does not exit
// normally. posix_spawn does no PATH search, so args[0] must be a path. The argv pointers refer
// into args, which has to outlive the spawn.
int RunTool(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Mark(const std::string& archive) { return RunTool({QV_MARK_ZIP_BINARY_BIN, archive}); }

constexpr std::size_t kInternalAttributes = 36;

class MarkZipBinaryTest : public ::testing::Test {
 protected:
  // An archive of a text file with CR LF line ends, which zip marks as text, then of bytes.
  MarkZipBinaryTest() {
    std::string text, bytes;
    for (int i = 0; i < 200; ++i) text += "PRINT \"line " + std::to_string(i) + "\"\r\n";
    // 7919 is odd, so the low byte steps through all 256 values (0, 239, 222, ...), zeros and
    // control codes included, which keeps zip from taking the file as text.
    for (int i = 0; i < 3000; ++i) bytes += static_cast<char>(i * 7919 % 256);
    WriteFile(dir / "game1.bas", text);
    WriteFile(dir / "qvcon.qv_", bytes);
    if (RunTool({"/usr/bin/zip", "-X", "-q", "-j", archive, dir / "game1.bas",
                 dir / "qvcon.qv_"}) != 0) {
      throw std::runtime_error("zip failed");
    }
    made = ReadFile(archive);
    first_entry = made.find("PK\1\2");
  }

  qv::testing::TempDir dir;
  // Built from dir, so it must stay declared after it.
  const std::string archive = dir / "kit.zip";
  std::string made;
  std::size_t first_entry = 0;
};

TEST_F(MarkZipBinaryTest, TheTextBitIsClearedAndNothingElseChanges) {
  ASSERT_NE(first_entry, std::string::npos);
  ASSERT_EQ(made[first_entry + kInternalAttributes] & 1, 1) << "zip no longer marks text";
  std::string expected = made;
  expected[first_entry + kInternalAttributes] &= ~1;
  ASSERT_EQ(Mark(archive), 0);
  EXPECT_EQ(ReadFile(archive), expected);
  // A second run finds the bit already clear and must still succeed without a change.
  ASSERT_EQ(Mark(archive), 0);
  EXPECT_EQ(ReadFile(archive), expected);
}

TEST_F(MarkZipBinaryTest, ADamagedArchiveIsRefusedUnchanged) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string second_entry_spoilt = made;
  // Turns the second entry's PK into Px. The first entry still has its text bit, so a tool that
  // wrote while checking would change it before meeting the damage.
  second_entry_spoilt[made.find("PK\1\2", first_entry + 1) + 1] = 'x';
  std::string trailing = made;
  trailing += "tail";
  // Five bytes off leave 17 of the 22-byte end record; four added ones lie past a comment whose
  // stored length is 0.
  const Case cases[] = {
      {"empty", ""},
      {"not a zip", "hello, world\r\n"},
      {"cut short", made.substr(0, made.size() - 5)},
      {"a later entry damaged", second_entry_spoilt},
      {"bytes after the end record", trailing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(archive, c.bytes);
    EXPECT_EQ(Mark(archive), 1);
    EXPECT_EQ(ReadFile(archive), c.bytes);
  }
}

}  // namespace
}  // namespace qv
