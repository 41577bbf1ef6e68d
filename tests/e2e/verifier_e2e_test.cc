// qvverify run for real in temporary kit directories, as a user runs it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/program_runner.h"
#include "tests/support/fatal_error_screen.h"

namespace qv::e2e {
namespace {

const std::vector<std::string> kManifestOrder = {
    "lesson1.bas",  "lesson2a.bas", "lesson2.bas", "lesson3.bas", "lesson4.bas",  "lesson5.bas",
    "lesson6.bas",  "lesson7.bas",  "lesson8.bas", "lesson9.bas", "lesson10.bas", "rocket.bas",
    "game1.bas",    "game2.bas",    "game3.bas",   "game4.bas",   "game5.bas",    "game6.bas",
    "game7.bas",    "game8.bas",    "game9.bas",   "game10.bas",  "qvbase.bas",   "qvcode.txt",
    "qvcolour.bas", "qvcon.qv_",    "qvdefine",    "qvdemo",      "qvdemo.txt",   "qvmanual.txt",
    "qvmenu",       "qvverify",     "readme.txt"};

class VerifierE2eTest : public ::testing::Test {
 protected:
  VerifierE2eTest() { AssembleKit(kit.path()); }

  RunResult Verify(RunOptions options = {}) {
    options.env.push_back("QV_DISPLAY=none");
    options.env.push_back("QV_SNAPSHOT=" + shots / "screen");
    // An ordinary user may not reach the build tree; the kit's own copy is the same program.
    return RunProgram(options.unprivileged ? kit / "qvverify" : VerifierBinary(), kit.path(),
                      options);
  }

  // Row `r` of the snapshot text, trailing blanks dropped.
  std::string Row(int r) const {
    const std::string text = ReadFile(shots / "screen.txt");
    std::size_t at = 0;
    for (int i = 1; i < r; ++i) at = text.find('\n', at) + 1;
    std::string row = text.substr(at, text.find('\n', at) - at);
    return row.substr(0, row.find_last_not_of(' ') + 1);
  }

  char Status() const { return ReadFile(kit / "qvcon.qv_").at(1344); }
  bool Writable(const std::string& name) const { return (Mode(kit / name) & 0222) != 0; }

  TempDir kit, shots;
};

TEST_F(VerifierE2eTest, DemonstrationKitVerifiesTwiceAndIsMarkedReadOnly) {
  const std::string marker_before = ReadFile(kit / "qvcon.qv_");
  ASSERT_NE(marker_before[1344], 'V');
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    const RunResult r = Verify();
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Row(2), std::string(25, ' ') + "Quorva File Verification");
    EXPECT_EQ(Row(6), " VERIFYING FILES. Please wait " + std::string(33, '.'));
    EXPECT_EQ(Row(7), std::string(30, ' ') + std::string(33, '.'));
    EXPECT_EQ(Row(18), "            FILES OK.   VERIFICATION COMPLETE");
    EXPECT_EQ(Row(22), "            QBASIC and press enter");
    EXPECT_EQ(Status(), 'V');
    for (const auto& name : kManifestOrder) EXPECT_EQ(Writable(name), name == "qvcon.qv_") << name;
  }
  std::string marker_after = ReadFile(kit / "qvcon.qv_");
  ASSERT_EQ(marker_after.size(), 6144u);
  marker_after[1344] = marker_before[1344];
  EXPECT_EQ(marker_after, marker_before);  // no byte but the status byte was written
  // The snapshot text has every row at full width.
  const std::string text = ReadFile(shots / "screen.txt");
  EXPECT_EQ(text.size(), 30u * 81u);
  EXPECT_TRUE(Exists(shots / "screen.png"));
}

TEST_F(VerifierE2eTest, WrongLengthAndMissingFilesFail) {
  WriteFile(kit / "lesson4.bas", ReadFile(kit / "lesson4.bas") + "x");
  unlink((kit / "game5.bas").c_str());
  RunResult r = Verify();
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(Row(6), " VERIFYING FILES. Please wait ....");
  EXPECT_EQ(Row(7), "We're sorry but the Shareware disk you received contained corrupted files.");
  EXPECT_EQ(Row(8), "Quorva programs have been changed making them inoperable.");
  EXPECT_EQ(Row(9), "Please contact Brevander for a copy of the Shareware version.");
  EXPECT_EQ(Row(10), "");
  EXPECT_EQ(Status(), 'n');
  for (std::size_t i = 0; i < kManifestOrder.size(); ++i)
    if (kManifestOrder[i] != "game5.bas") {
      EXPECT_EQ(Writable(kManifestOrder[i]), i >= 4) << kManifestOrder[i];
    }
  EXPECT_EQ(r.err,
            "qvverify: lesson4.bas: 5217 bytes, the manifest gives 5216\n"
            "qvverify: game5.bas: missing\n");
}

TEST_F(VerifierE2eTest, ProgramFileOfAnotherLengthIsCorrupted) {
  chmod((kit / "qvdefine").c_str(), 0755);
  WriteFile(kit / "qvdefine", ReadFile(kit / "qvdefine") + "!");
  const RunResult r = Verify();
  EXPECT_EQ(Row(7), "We're sorry but the Shareware disk you received contained corrupted files.");
  EXPECT_EQ(Status(), 'n');
  EXPECT_NE(r.err.find("qvverify: qvdefine: "), std::string::npos);
}

TEST_F(VerifierE2eTest, NamesMatchWithoutRegardToCase) {
  rename((kit / "readme.txt").c_str(), (kit / "README.TXT").c_str());
  rename((kit / "game1.bas").c_str(), (kit / "Game1.Bas").c_str());
  EXPECT_EQ(Verify().exit_status, 0);
  EXPECT_EQ(Status(), 'V');
  EXPECT_FALSE(Writable("README.TXT"));
}

TEST_F(VerifierE2eTest, EntriesThatAreNoFilesCountAsMissingAndNothingBlocks) {
  struct Case {
    const char* name;
    void (*make)(const std::string& path);
    const char* why;
  };
  const Case cases[] = {
      {"game2.bas", [](const std::string& p) { mkdir(p.c_str(), 0755); }, "not a regular file"},
      {"qvmenu", [](const std::string& p) { mkfifo(p.c_str(), 0644); }, "not a regular file"},
      {"qvdemo", [](const std::string& p) { (void)!symlink("nowhere", p.c_str()); },
       "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = kit / c.name;
    const std::string saved = ReadFile(path);
    chmod(path.c_str(), 0644);
    unlink(path.c_str());
    c.make(path);
    const RunResult r = Verify();
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(Row(8), "neccessary Quorva files.");
    EXPECT_EQ(Status(), 'n');
    EXPECT_EQ(r.err.rfind(std::string("qvverify: ") + c.name + ": " + c.why, 0), 0u) << r.err;
    rmdir(path.c_str());
    unlink(path.c_str());
    WriteFile(path, saved);
  }
}

TEST_F(VerifierE2eTest, LinkToAFileOutsideTheKitIsNeverFollowed) {
  TempDir outside;
  const std::string target = outside / "qvmanual.txt";
  WriteFile(target, ReadFile(kit / "qvmanual.txt"));
  chmod(target.c_str(), 0644);
  chmod((kit / "qvmanual.txt").c_str(), 0644);
  unlink((kit / "qvmanual.txt").c_str());
  ASSERT_EQ(symlink(target.c_str(), (kit / "qvmanual.txt").c_str()), 0);
  Verify();
  EXPECT_EQ(Status(), 'n');
  EXPECT_EQ(Mode(target), 0644u);  // the command never reached through the link
}

TEST_F(VerifierE2eTest, RefusalsOfTheSystemAsAnOrdinaryUser) {
  // Root reads and writes whatever it likes; these refusals need an ordinary user.
  chmod((kit / "lesson6.bas").c_str(), 0000);
  chmod((kit / "game3.bas").c_str(), 0000);  // after the stop: named too
  kit.GiveToUnprivilegedUser();
  shots.GiveToUnprivilegedUser();
  RunOptions as_user;
  as_user.unprivileged = true;
  RunResult r = Verify(as_user);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(Row(6), " VERIFYING FILES. Please wait ......");
  EXPECT_EQ(Row(8), "neccessary Quorva files.");
  EXPECT_EQ(Status(), 'n');
  EXPECT_NE(r.err.find("qvverify: lesson6.bas: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("qvverify: game3.bas: cannot be read (70 Permission denied)\n"),
            std::string::npos)
      << r.err;

  // A read-only directory with the marker gone: the marker cannot be created, the run
  // still ends normally and says so.
  chmod((kit / "lesson6.bas").c_str(), 0644);
  chmod((kit / "game3.bas").c_str(), 0644);
  chmod((kit / "qvcon.qv_").c_str(), 0644);
  unlink((kit / "qvcon.qv_").c_str());
  chmod(kit.path().c_str(), 0555);
  r = Verify(as_user);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(Row(8), "neccessary Quorva files.");
  EXPECT_FALSE(Exists(kit / "qvcon.qv_"));
  EXPECT_NE(r.err.find("status byte of qvcon.qv_ was not written"), std::string::npos) << r.err;
  // The cause that decided: the file could not be made, not that it was not there.
  EXPECT_NE(r.err.find("70 Permission denied"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("53 File not found"), std::string::npos) << r.err;
  chmod(kit.path().c_str(), 0755);
}

// A kit file that is also a file outside the kit, by a hard link: nothing outside changes
// through it, neither its permissions nor the status byte, and standard error says why.
TEST_F(VerifierE2eTest, HardLinksCarryNoChangeOutOfTheKit) {
  TempDir outside;
  ASSERT_EQ(link((kit / "readme.txt").c_str(), (outside / "readme.txt").c_str()), 0);
  ASSERT_EQ(link((kit / "qvcon.qv_").c_str(), (outside / "marker").c_str()), 0);
  chmod((outside / "marker").c_str(), 0644);
  const std::string marker = ReadFile(outside / "marker");
  const RunResult r = Verify();
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(Row(18), "            FILES OK.   VERIFICATION COMPLETE");
  EXPECT_NE(Mode(outside / "readme.txt") & 0200, 0u);
  EXPECT_EQ(Mode(kit / "lesson1.bas") & 0222, 0u);  // the others are marked
  EXPECT_EQ(ReadFile(outside / "marker"), marker);
  EXPECT_NE(r.err.find("qvverify: readme.txt: has 2 names (a hard link): not made read-only"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("qvverify: qvcon.qv_: has 2 names (a hard link): not made read-only nor "
                       "written"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("the status byte of qvcon.qv_ was not written"), std::string::npos);
}

// A snapshot named like a kit file would replace it (and fail the next verification): it
// is refused in one line, in any case, and the run goes on.
TEST_F(VerifierE2eTest, SnapshotNamedLikeAKitFileIsRefused) {
  const std::string readme = ReadFile(kit / "readme.txt");
  for (const char* prefix : {"readme", "README", "./Readme"}) {
    SCOPED_TRACE(prefix);
    RunOptions options = Env("QV_DISPLAY=none");
    options.env.push_back(std::string("QV_SNAPSHOT=") + prefix);
    const RunResult r = RunProgram(VerifierBinary(), kit.path(), options);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, std::string("snapshot: ") + prefix +
                         ".txt would replace the kit's file readme.txt; no snapshot is written\n");
    EXPECT_EQ(ReadFile(kit / "readme.txt"), readme);
    EXPECT_FALSE(Exists(kit / (std::string(prefix) + ".png")));
    EXPECT_EQ(Status(), 'V');
  }
}

TEST_F(VerifierE2eTest, FullDiskLeavesTheMarkerAsItWas) {
  // The marker write extends a short marker; with no room for it, the byte is not stored.
  WriteFile(kit / "qvcon.qv_", std::string(100, 'm'));
  RunOptions limited;
  limited.file_size_limit = 200;
  const RunResult r = Verify(limited);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(ReadFile(kit / "qvcon.qv_"), std::string(100, 'm'));
  EXPECT_NE(r.err.find("61 Disk full"), std::string::npos) << r.err;
}

TEST_F(VerifierE2eTest, MarkerCreatedOnAFullDiskIsRemovedAgain) {
  chmod((kit / "qvcon.qv_").c_str(), 0644);
  unlink((kit / "qvcon.qv_").c_str());
  // The screen as text on standard output: a snapshot would not fit either.
  RunOptions limited = Env("QV_DISPLAY=plain");
  limited.file_size_limit = 1000;  // room for no status byte at offset 1344
  RunResult r = RunProgram(VerifierBinary(), kit.path(), limited);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_NE(r.out.find("\nneccessary Quorva files.\n"), std::string::npos) << r.out;
  EXPECT_FALSE(Exists(kit / "qvcon.qv_"));
  EXPECT_EQ(r.err.rfind("qvverify: qvcon.qv_: missing\n"
                        "qvverify: the status byte of qvcon.qv_ was not written (61 Disk full",
                        0),
            0u)
      << r.err;
  EXPECT_NE(r.err.find("; the qvcon.qv_ this run created was removed again\n"), std::string::npos)
      << r.err;
  // With room again, the marker is still missing, not corrupted: the write creates it.
  r = Verify();
  EXPECT_EQ(Row(8), "neccessary Quorva files.");
  EXPECT_EQ(ReadFile(kit / "qvcon.qv_"), std::string(1344, '\0') + "n");
  EXPECT_EQ(r.err, "qvverify: qvcon.qv_: missing\n");
}

// Run where the kit is not: the screen and the marker are as in any run with the first file
// missing, and standard error says in one line what happened and what was left.
TEST_F(VerifierE2eTest, DirectoryWithoutTheKitIsToldInOneLine) {
  for (const auto& name : kManifestOrder) {
    chmod((kit / name).c_str(), 0644);
    unlink((kit / name).c_str());
  }
  WriteFile(kit / "notes.txt", "the user's own");
  const RunResult r = Verify();
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(Row(6), " VERIFYING FILES. Please wait");
  EXPECT_EQ(Row(7), "We're sorry but the Shareware disk you received did not contain all the");
  EXPECT_EQ(Row(8), "neccessary Quorva files.");
  EXPECT_EQ(ReadFile(kit / "qvcon.qv_"), std::string(1344, '\0') + "n");
  EXPECT_EQ(ReadFile(kit / "notes.txt"), "the user's own");
  // The directory named as the system has it (links resolved).
  const std::string here = std::filesystem::canonical(kit.path()).string();
  EXPECT_EQ(r.err, "qvverify: this directory (" + here +
                       ") holds none of the kit's files; a new qvcon.qv_ of 1345 bytes was left "
                       "here, which can be deleted\n");
  // Run there again, it finds only the marker the first run left, and still says one line.
  EXPECT_EQ(Verify().err, "qvverify: this directory (" + here +
                              ") holds none of the kit's files but a qvcon.qv_, which can be "
                              "deleted\n");
}

TEST(VerifierE2eSettingsTest, PlainDisplayPrintsTheOutcomeOnce) {
  TempDir kit;
  AssembleKit(kit.path());
  const RunResult r = RunProgram(VerifierBinary(), kit.path(), Env("QV_DISPLAY=plain"));
  EXPECT_EQ(r.exit_status, 0);
  const std::string expected =
      "\n"
      "                         Quorva File Verification\n"
      "                         ---------------------------\n";
  EXPECT_EQ(r.out.rfind(expected, 0), 0u) << r.out;
  EXPECT_EQ(r.out.find("FILES OK."), r.out.rfind("FILES OK."));
  EXPECT_NE(r.out.find("            QBASIC and press enter\n"), std::string::npos);
}

TEST(VerifierE2eSettingsTest, TerminalViewWithoutATerminalEndsInTheFatalErrorReport) {
  TempDir kit;
  AssembleKit(kit.path());
  const std::string marker = ReadFile(kit / "qvcon.qv_");
  const RunResult r = RunProgram(VerifierBinary(), kit.path(), Env("QV_DISPLAY=terminal"));
  EXPECT_NE(r.exit_status, 0);
  EXPECT_EQ(r.signal, 0);
  EXPECT_TRUE(testing::IsFatalErrorScreen(r.out, "Illegal function call", "QVVERIFY")) << r.out;
  EXPECT_EQ(ReadFile(kit / "qvcon.qv_"), marker);
  EXPECT_TRUE((Mode(kit / "lesson1.bas") & 0200) != 0);
  // The same address in every run of the same build.
  const RunResult again = RunProgram(VerifierBinary(), kit.path(), Env("QV_DISPLAY=terminal"));
  EXPECT_EQ(again.out, r.out);
}

TEST(VerifierE2eSettingsTest, UnknownSettingsAreNamed) {
  TempDir kit;
  AssembleKit(kit.path());
  struct Case {
    const char* setting;
    const char* said;
  };
  const std::string shipped = ReadFile(kit / "qvcon.qv_");
  for (const Case& c :
       {Case{"QV_SCREEN_MODE=7", "QV_SCREEN_MODE"}, Case{"QV_DISPLAY=window", "QV_DISPLAY"}}) {
    SCOPED_TRACE(c.setting);
    const RunResult r = RunProgram(VerifierBinary(), kit.path(), Env(c.setting));
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    // Nothing ran: a run that went ahead would write "V" or "n" and mark the files.
    EXPECT_EQ(ReadFile(kit / "qvcon.qv_"), shipped);
    EXPECT_NE(Mode(kit / "lesson1.bas") & 0200, 0u);
  }
}

}  // namespace
}  // namespace qv::e2e
