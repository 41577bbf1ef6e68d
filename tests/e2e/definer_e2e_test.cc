// qvdefine run for real in a verified temporary kit, as the game engine starts it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/program_runner.h"
#include "tests/support/definer_screens.h"
#include "tests/support/sprite_records.h"

namespace qv::e2e {
namespace {

const std::vector<std::string>& kErrorScreen = qv::testing::kDefinerErrorScreen;

// One record as qvdefine reads it: the number line, then `rows` quoted rows. Size code 1 needs 12
// rows, size code 2 needs 30. A smaller count cuts the record short: five rows leave the reader
// without its sixth row string.
std::string Record(const std::string& number, const std::string& row, int rows = 12) {
  std::string text = number + "\r\n";
  for (int i = 0; i < rows; ++i) text += "\"" + row + "\"\r\n";
  return text;
}

// The size of the file at `path`, or -1 when there is none.
off_t FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// The temporary sprite files in `dir`.
std::vector<std::string> Temporaries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("qvsprdef.tmp.", 0) == 0) names.push_back(name);
  }
  return names;
}

// The size of the one temporary sprite file in `dir`, or -1.
off_t TemporarySize(const std::string& dir) {
  const std::vector<std::string> names = Temporaries(dir);
  return names.size() == 1 ? FileSize(dir + "/" + names[0]) : -1;
}

// Counts line ends, not lines begun: text after the last CR LF and a lone LF add nothing, so
// "1\r\n99\r\n" gives 2 and "1\r\n99" gives 1.
std::size_t Lines(const std::string& text) {
  std::size_t n = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
    ++n;
  return n;
}

class DefinerE2eTest : public ::testing::Test {
 protected:
  DefinerE2eTest() {
    AssembleKit(kit.path());
    const RunResult verified = RunProgram(VerifierBinary(), kit.path(), Env("QV_DISPLAY=none"));
    // The byte at 1344 is the marker's status. at() throws when the marker is shorter than that.
    EXPECT_EQ(ReadFile(kit / "qvcon.qv_").at(1344), 'V') << verified.err;
  }

  // Replaces the character file and then runs. A sprite file from an earlier run is left where it
  // is, so the program itself has to deal with it.
  RunResult Define(const std::string& character_file, RunOptions options = {}) {
    WriteFile(kit / "qvchrdef.tmp", character_file);
    return Define(std::move(options));
  }
  // Runs on whatever character file the kit holds, including none at all or one too large to pass
  // as a string.
  RunResult Define(RunOptions options = {}) {
    options.env.push_back("QV_DISPLAY=none");
    // The value is the beginning of a path: the program adds .txt and .png to it. The snapshots go
    // to a directory of their own, so nothing foreign lies in the kit.
    options.env.push_back("QV_SNAPSHOT=" + shots / "screen");
    return RunProgram(DefinerBinary(), kit.path(), options);
  }

  // The text snapshot as rows without their trailing spaces, so that they compare with plain
  // literals. Every row in the file, the last included, must end in a newline, since the loop
  // steps on from one newline to the next.
  std::vector<std::string> Screen() const {
    const std::string text = ReadFile(shots / "screen.txt");
    std::vector<std::string> rows;
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
      std::string row = text.substr(at, text.find('\n', at) - at);
      // For a row of spaces only, find_last_not_of gives npos, and npos + 1 wraps to 0, which
      // makes the row empty.
      rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
    }
    return rows;
  }

  void ExpectErrorScreen(const RunResult& r, const std::string& cause) const {
    EXPECT_EQ(r.exit_status, 0);
    const auto rows = Screen();
    ASSERT_GE(rows.size(), kErrorScreen.size());
    for (std::size_t i = 0; i < kErrorScreen.size(); ++i) EXPECT_EQ(rows[i], kErrorScreen[i]);
    EXPECT_FALSE(Exists(kit / "qvsprdef.tmp"));
    EXPECT_TRUE(Temporaries(kit.path()).empty());
    EXPECT_EQ(r.err.rfind("qvdefine: " + cause, 0), 0u) << r.err;
  }

  std::string Sprites() const { return ReadFile(kit / "qvsprdef.tmp"); }

  TempDir kit, shots;
};

// A snapshot named like a kit file would replace it (and fail the next verification): the
// definer refuses it in one line, as the verifier does, and draws on.
TEST_F(DefinerE2eTest, SnapshotNamedLikeAKitFileIsRefused) {
  WriteFile(kit / "qvchrdef.tmp", ReadFile(std::string(QV_SAMPLES_DIR) + "/shapes_small.chr"));
  const std::string readme = ReadFile(kit / "readme.txt");
  for (const char* prefix : {"readme", "README", "./Readme"}) {
    SCOPED_TRACE(prefix);
    RunOptions options = Env("QV_DISPLAY=none");
    options.env.push_back(std::string("QV_SNAPSHOT=") + prefix);
    const RunResult r = RunProgram(DefinerBinary(), kit.path(), options);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, std::string("snapshot: ") + prefix +
                         ".txt would replace the kit's file readme.txt; no snapshot is written\n");
    EXPECT_EQ(ReadFile(kit / "readme.txt"), readme);
    EXPECT_FALSE(Exists(kit / (std::string(prefix) + ".png")));
    EXPECT_EQ(Lines(Sprites()), 14u * 6 + 1);
  }
  const RunResult verified = RunProgram(VerifierBinary(), kit.path(), Env("QV_DISPLAY=none"));
  EXPECT_EQ(ReadFile(kit / "qvcon.qv_").at(1344), 'V') << verified.err;
}

TEST_F(DefinerE2eTest, SampleShapesGiveACompleteSpriteFile) {
  const RunResult r = Define(ReadFile(std::string(QV_SAMPLES_DIR) + "/shapes_small.chr"));
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "");
  const std::string sprites = Sprites();
  EXPECT_EQ(Lines(sprites), 14u * 6 + 1);
  const std::string ending = "\r\n0,0,0,0,0,0,0,0,0,0,0,0,0\r\n99\r\n";
  EXPECT_EQ(sprites.substr(sprites.size() - ending.size()), ending);
  EXPECT_EQ(sprites.rfind("1\r\n851985,", 0), 0u);
  EXPECT_TRUE(Temporaries(kit.path()).empty());
  EXPECT_EQ(ReadFile(kit / "qvchrdef.tmp").size(),
            ReadFile(std::string(QV_SAMPLES_DIR) + "/shapes_small.chr").size());
  EXPECT_TRUE(Exists(shots / "screen.png"));
}

TEST_F(DefinerE2eTest, BlankRecordAndTheLoopExits) {
  const std::string blank_block = "1\r\n" + qv::testing::kBlankSmallCellLines;
  struct Case {
    const char* what;
    std::string file;
    std::string expected;
  };
  // All cases share one kit, so from the second on each run also has to replace the sprite file of
  // the case before. In the last case record 100 is still written with its block, but the text
  // after it would be an error if it were read.
  for (const Case& c : {
           Case{"blank rows", "1\r\n-1\r\n" + Record("1", "                ") + "99\r\n",
                blank_block + "99\r\n"},
           Case{"sentinel first", "1\r\n-1\r\n99\r\n", "99\r\n"},
           Case{"empty record passed over",
                "1\r\n-1\r\n" + Record("4", "") + Record("1", " ") + "99\r\n",
                blank_block + "99\r\n"},
           Case{"above 99 ends the run", "1\r\n-1\r\n" + Record("100", " ") + "never read",
                "100\r\n" + qv::testing::kBlankSmallCellLines + "99\r\n"},
       }) {
    SCOPED_TRACE(c.what);
    const RunResult r = Define(c.file);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Sprites(), c.expected);
  }
}

TEST_F(DefinerE2eTest, GateRefusesAnUnverifiedKit) {
  std::string marker = ReadFile(kit / "qvcon.qv_");
  // Only the letter case changes, which shows that the gate compares the status byte exactly.
  marker[1344] = 'v';
  WriteFile(kit / "qvcon.qv_", marker);
  // The gate comes before any work on files: a refused run must not remove or rewrite a sprite
  // file that is already there.
  WriteFile(kit / "qvsprdef.tmp", "left by the engine");
  const RunResult r = Define("1\r\n-1\r\n99\r\n");
  EXPECT_EQ(r.exit_status, 0);
  const auto rows = Screen();
  // The screen text is compared letter for letter, its spelling included.
  EXPECT_EQ(rows[0], "Please run program QVVERIFY.EXE");
  EXPECT_EQ(rows[1], "to verify files recieved");
  EXPECT_EQ(rows[2], "before running Quorva programs.");
  EXPECT_EQ(Sprites(), "left by the engine");
  EXPECT_EQ(r.err, "");
}

TEST_F(DefinerE2eTest, FailuresEndOnTheErrorScreenWithNoSpriteFile) {
  struct Case {
    const char* what;
    std::string file;
    std::string mode;
    std::string cause;
  };
  // Each case fails at a different step: reading, drawing, capturing, and reading again. In the
  // last one the unclosed row ends with its line and counts as row string 1, so it is row string 2
  // that meets the end of the file.
  for (const Case& c : {
           Case{"truncated after the fifth row", "1\r\n-1\r\n" + Record("1", "12", 5), "12",
                "62 Input past end of file while reading row string 6 of record 1"},
           Case{"text mode", "1\r\n-1\r\n" + Record("1", "1") + "99\r\n", "3",
                "5 Illegal function call while drawing record 1"},
           Case{"large cell in 256 colours", "2\r\n-1\r\n" + Record("1", "1", 30) + "99\r\n", "13",
                "5 Illegal function call while capturing record 1"},
           Case{"missing closing quote", "1\r\n-1\r\n1\r\n\"FFFF\r\n", "12",
                "62 Input past end of file while reading row string 2 of record 1"},
       }) {
    SCOPED_TRACE(c.what);
    // An old sprite file is put there first, so that its absence afterwards proves the failing run
    // removed it.
    WriteFile(kit / "qvsprdef.tmp", "old");
    const RunResult r = Define(c.file, Env("QV_SCREEN_MODE=" + c.mode));
    ExpectErrorScreen(r, c.cause);
  }
  // The overload without a character file is needed here, since the other one would write the file
  // again.
  unlink((kit / "qvchrdef.tmp").c_str());
  WriteFile(kit / "qvsprdef.tmp", "old");
  ExpectErrorScreen(Define(), "53 File not found while opening qvchrdef.tmp");
}

// A file saved by an editor with a UTF-8 byte-order mark in front: the mark makes the size
// code 2 read as 0, so the demonstration's large rocket runs out of rows, and the line
// says why; the small shapes read as they are (their size code is not 2 either way).
TEST_F(DefinerE2eTest, AByteOrderMarkInFrontIsToldWhenTheRunFails) {
  const std::string mark = "\xEF\xBB\xBF";
  const RunResult large =
      Define(mark + ReadFile(std::string(QV_SAMPLES_DIR) + "/shapes_large.chr"));
  ExpectErrorScreen(large, "62 Input past end of file while reading row string ");
  EXPECT_TRUE(large.err.ends_with("; the file begins with a UTF-8 byte-order mark]\n"))
      << large.err;

  const RunResult small =
      Define(mark + ReadFile(std::string(QV_SAMPLES_DIR) + "/shapes_small.chr"));
  EXPECT_EQ(small.exit_status, 0);
  EXPECT_EQ(small.err, "");
  EXPECT_EQ(Lines(Sprites()), 14u * 6 + 1);
}

TEST_F(DefinerE2eTest, ModesGiveTheirBlocks) {
  struct Case {
    const char* mode;
    std::string size_code;
    int rows;
    std::string value0;
  };
  // The first value of a block depends on both mode and size: size code 1 gives 851985 in mode 11
  // but 852104 in mode 13, while size code 2 gives 2031649 in modes 11 and 12 alike.
  for (const Case& c : {Case{"12", "2", 30, "2031649,"}, Case{"13", "1", 12, "852104,"},
                        Case{"11", "1", 12, "851985,"}, Case{"11", "2", 30, "2031649,"}}) {
    SCOPED_TRACE(std::string(c.mode) + " size " + c.size_code);
    const RunResult r = Define(c.size_code + "\r\n0\r\n" + Record("7", "F", c.rows) + "99\r\n",
                               Env(std::string("QV_SCREEN_MODE=") + c.mode));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Sprites().rfind("7\r\n" + c.value0, 0), 0u) << Sprites().substr(0, 40);
  }
}

TEST_F(DefinerE2eTest, FullDiskLeavesNoSpriteFile) {
  std::string file = "1\r\n-1\r\n";
  for (int i = 1; i <= 200; ++i) file += Record(std::to_string(i), "F0F0F0F0F0F0F0F0");
  RunOptions limited = Env("QV_SCREEN_MODE=12");
  // The limit holds for each file the program writes. A record has 169 values of at least two
  // bytes with their separators, so 200 records need more than 67,600 bytes and must run into it.
  limited.file_size_limit = 30000;  // room for the snapshots, not for 200 records
  ExpectErrorScreen(Define(file + "99\r\n", limited), "61 Disk full while ");
}

TEST_F(DefinerE2eTest, SpriteFileLinkIsReplacedNotWrittenThrough) {
  TempDir outside;
  WriteFile(outside / "precious", "keep me");
  ASSERT_EQ(symlink((outside / "precious").c_str(), (kit / "qvsprdef.tmp").c_str()), 0);
  EXPECT_EQ(Define("1\r\n-1\r\n99\r\n").exit_status, 0);
  EXPECT_EQ(ReadFile(outside / "precious"), "keep me");
  struct stat st;
  // lstat looks at the name itself. stat would follow a link that was still there and report the
  // regular file behind it.
  ASSERT_EQ(lstat((kit / "qvsprdef.tmp").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(Sprites(), "99\r\n");
}

// The sprite file is the definer's own, made afresh by every run, and the engine reads
// whatever is there after the run: a read-only one left from before is replaced, and
// removed on the error screen, as any other (on Windows too), by the kit's ordinary user.
TEST_F(DefinerE2eTest, ReadOnlySpriteFileIsReplacedAndRemovedAsAnyOther) {
  WriteFile(kit / "qvsprdef.tmp", "left by the last game");
  ASSERT_EQ(chmod((kit / "qvsprdef.tmp").c_str(), 0444), 0);
  WriteFile(kit / "qvchrdef.tmp", "1\r\n-1\r\n99\r\n");
  kit.GiveToUnprivilegedUser();
  shots.GiveToUnprivilegedUser();
  RunOptions as_user;
  as_user.unprivileged = true;
  RunResult r = Define(as_user);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Sprites(), "99\r\n");

  ASSERT_EQ(chmod((kit / "qvsprdef.tmp").c_str(), 0444), 0);
  ASSERT_EQ(unlink((kit / "qvchrdef.tmp").c_str()), 0);
  ExpectErrorScreen(Define(as_user), "53 File not found while opening qvchrdef.tmp");
}

// A directory under the sprite file's name is refused as DOS refused it, and the diagnostic
// names what the system said of it.
TEST_F(DefinerE2eTest, ADirectoryUnderTheSpriteFilesNameIsNamedAsADirectory) {
  ASSERT_EQ(mkdir((kit / "qvsprdef.tmp").c_str(), 0755), 0);
  const RunResult r = Define("1\r\n-1\r\n99\r\n");
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(Screen().at(0), kErrorScreen[0]);
  EXPECT_EQ(r.err.rfind("qvdefine: 70 Permission denied while creating qvsprdef.tmp", 0), 0u)
      << r.err;
  EXPECT_NE(r.err.find("qvsprdef.tmp: " + std::string(std::strerror(EISDIR))), std::string::npos)
      << r.err;
}

// In a kit directory that its user may not write, the run ends on the error screen and the
// sprite file of an earlier run stays, as the system keeps it: the cause line says so, for
// an engine that reads whatever is there.
TEST_F(DefinerE2eTest, SpriteFileTheSystemKeepsIsToldAsNoOutputOfTheRun) {
  WriteFile(kit / "qvsprdef.tmp", "left by the last game");
  WriteFile(kit / "qvchrdef.tmp", "1\r\n-1\r\n99\r\n");
  kit.GiveToUnprivilegedUser();
  shots.GiveToUnprivilegedUser();
  ASSERT_EQ(chmod(kit.path().c_str(), 0555), 0);
  RunOptions as_user;
  as_user.unprivileged = true;
  const RunResult r = Define(as_user);
  ASSERT_EQ(chmod(kit.path().c_str(), 0755), 0);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(Screen().at(0), kErrorScreen[0]);
  EXPECT_EQ(Sprites(), "left by the last game");
  EXPECT_EQ(r.err.rfind("qvdefine: 70 Permission denied while creating qvsprdef.tmp", 0), 0u)
      << r.err;
  const std::string told =
      "; qvsprdef.tmp could not be deleted (70 Permission denied: qvsprdef.tmp: Permission "
      "denied) and is left here: the run failed, so it is no output of this run\n";
  EXPECT_TRUE(r.err.ends_with(told)) << r.err;
  // The engine's guide quotes the line's end as it is, the cause aside.
  std::string guide = ReadFile(std::string(QV_EXAMPLES_DIR) + "/../writing_an_engine.md");
  std::replace(guide.begin(), guide.end(), '\n', ' ');
  EXPECT_NE(guide.find("`; qvsprdef.tmp could not be deleted (CAUSE) and is left here: the run "
                       "failed, so it is no output of this run`"),
            std::string::npos);
}

TEST_F(DefinerE2eTest, KilledRunLeavesNoSpriteFile) {
  // Records enough that the sprite file is written out during the run, then a hole of a
  // terabyte that reads as NUL bytes, which the reader passes over: however fast the
  // program gets, the run is certainly still going when it is killed.
  std::string file = "1\r\n-1\r\n";
  const std::string record = Record("5", "0123456789ABCDEF");
  while (file.size() < 4'000'000) file += record;
  WriteFile(kit / "qvchrdef.tmp", file);
  ASSERT_EQ(truncate((kit / "qvchrdef.tmp").c_str(), off_t{1} << 40), 0) << std::strerror(errno);
  for (int signal_number : {SIGTERM, SIGINT, SIGKILL}) {
    SCOPED_TRACE(signal_number);
    WriteFile(kit / "qvsprdef.tmp", "old");
    const pid_t pid = StartProgram(DefinerBinary(), kit.path(), Env("QV_DISPLAY=none"));
    // Wait until this run is writing (it has removed the old file, made its own and
    // written records to it), then stop it.
    for (int i = 0; i < 10000 && (Exists(kit / "qvsprdef.tmp") || TemporarySize(kit.path()) <= 0);
         ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GT(TemporarySize(kit.path()), 0);
    ASSERT_FALSE(Exists(kit / "qvsprdef.tmp"));
    kill(pid, signal_number);
    const RunResult r = WaitProgram(pid);
    EXPECT_EQ(r.signal, signal_number);
    EXPECT_FALSE(Exists(kit / "qvsprdef.tmp"));
    EXPECT_EQ(Temporaries(kit.path()).size(), signal_number == SIGKILL ? 1u : 0u);
  }
  // What a killed run could not remove, the next run does.
  const RunResult r = Define("1\r\n-1\r\n99\r\n");
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_TRUE(Temporaries(kit.path()).empty());
  EXPECT_EQ(Sprites(), "99\r\n");
}

TEST_F(DefinerE2eTest, HugeRowIsReadInFlatMemory) {
  // A run on an ordinary record gives the base memory use, so that only the growth caused by the
  // huge row is judged.
  const RunResult small = Define("1\r\n-1\r\n" + Record("1", "F") + "99\r\n");
  ASSERT_EQ(small.exit_status, 0);
  {
    // One row of 64 MB without a line end, then the rest of the record, written a piece at
    // a time: this process must not hold it either, since a child starts with its pages.
    std::ofstream out(kit / "qvchrdef.tmp", std::ios::binary | std::ios::trunc);
    out << "1\r\n-1\r\n1\r\n";
    const std::string piece(1 << 20, 'A');
    for (int i = 0; i < 64; ++i) out << piece;
    out << "\r\n";
    // With the huge row these eleven empty ones make up the 12 rows of a small cell, so the output
    // is one record and the terminator, 15 lines.
    for (int i = 0; i < 11; ++i) out << "\"\"\r\n";
    out << "99\r\n";
  }
  const RunResult huge = Define();
  EXPECT_EQ(huge.exit_status, 0);
  EXPECT_EQ(huge.err, "");
  EXPECT_EQ(Lines(Sprites()), 15u);
  // The allowed growth is 16 MB, a quarter of the row, so a program that stored the whole row
  // would fail.
  EXPECT_LT(huge.max_rss_kb - small.max_rss_kb, 16 * 1024) << huge.max_rss_kb;
}

TEST_F(DefinerE2eTest, RandomBytesEndInACompleteFileOrTheErrorScreen) {
  // The seed is fixed and the generator's sequence is set by the standard, so a failing round can
  // be repeated.
  std::mt19937 random(20261223);
  const std::string alphabet = "0123456789ABCDEFG \",\r\n\t&H.E-+%\x1A";
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    std::string file;
    const std::size_t length = 100 + random() % 5000;
    for (std::size_t i = 0; i < length; ++i) {
      // Rounds 0, 3, 6 and 9 use arbitrary bytes. The others draw on characters found in numbers,
      // quoted rows and line ends, which get further into the reader.
      file += round % 3 == 0 ? static_cast<char>(random()) : alphabet[random() % alphabet.size()];
    }
    const RunResult r = Define(file);
    ASSERT_EQ(r.exit_status, 0) << r.err;
    // A run that fails removes the sprite file, even one from an earlier round, so its presence
    // tells which of the two endings to check.
    if (Exists(kit / "qvsprdef.tmp")) {
      const std::string sprites = Sprites();
      // Whole records of 14 lines plus the terminator leave a remainder of 1. A record cut short
      // would give another.
      EXPECT_EQ(Lines(sprites) % 14, 1u);
      EXPECT_EQ(sprites.substr(sprites.size() - 4), "99\r\n");
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(Screen().at(0), kErrorScreen[0]);
      EXPECT_EQ(r.err.rfind("qvdefine: ", 0), 0u);
    }
  }
}

}  // namespace
}  // namespace qv::e2e

namespace qv::e2e {
namespace {

// Two runs at once in one kit (an engine started twice): each puts only its own complete
// file in place, so both succeed and the sprite file is whole whenever it is there. A
// second run killed after the first ended leaves no part of one, and its temporary file
// goes with the next run.
TEST_F(DefinerE2eTest, TwoRunsAtOnceNeverLeaveAPartialSpriteFile) {
  std::string file = "1\r\n-1\r\n";
  const std::string record = Record("5", "0123456789ABCDEF");
  for (int i = 0; i < 3000; ++i) file += record;
  file += "99\r\n";
  WriteFile(kit / "qvchrdef.tmp", file);
  const RunResult alone = Define();
  ASSERT_EQ(alone.exit_status, 0) << alone.err;
  const std::string complete = Sprites();
  const RunOptions options = Env("QV_DISPLAY=none");
  // What the engine that started a run finds when the run has ended: the whole file or none.
  const auto expect_whole_or_none = [&] {
    std::ifstream in(kit / "qvsprdef.tmp", std::ios::binary);
    if (!in) return;
    const std::string found{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(found == complete) << "a sprite file of " << found.size() << " bytes";
  };
  std::mt19937 random(12345);
  for (int pair = 0; pair < 40; ++pair) {
    SCOPED_TRACE(pair);
    const auto delay = std::chrono::microseconds(random() % 20000);
    const bool kill_second = pair % 4 == 3;
    RunResult first, second;
    std::thread first_run([&] {
      first = RunProgram(DefinerBinary(), kit.path(), options);
      expect_whole_or_none();
    });
    std::this_thread::sleep_for(delay);
    if (kill_second) {
      const pid_t pid = StartProgram(DefinerBinary(), kit.path(), options);
      first_run.join();
      kill(pid, SIGKILL);
      WaitProgram(pid);
      expect_whole_or_none();
      const RunResult next = Define();
      EXPECT_EQ(next.err, "");
    } else {
      second = RunProgram(DefinerBinary(), kit.path(), options);
      expect_whole_or_none();
      first_run.join();
      EXPECT_EQ(second.exit_status, 0);
      EXPECT_EQ(second.err, "");
    }
    EXPECT_EQ(first.exit_status, 0);
    EXPECT_EQ(first.err, "");
    ASSERT_TRUE(Exists(kit / "qvsprdef.tmp"));
    EXPECT_TRUE(Sprites() == complete);
    EXPECT_TRUE(Temporaries(kit.path()).empty());
  }
}

}  // namespace
}  // namespace qv::e2e
