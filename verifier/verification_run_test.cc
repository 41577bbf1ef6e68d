/*
 * Runs the whole verification against in-memory files, a recording attribute command, a capturing
 * screen and a counting keyboard, and checks what the user and the disk are left with. The fixture
 * lays out a sound kit from the manifest; a test then damages files or plants faults, calls Run,
 * and compares screen rows, the marker's status byte, read-only attributes and the diagnostics
 * text. The doubles live as long as the test, so a repeated run sees what earlier ones left. The
 * last test repeats one of the failures on real files in a temporary directory.
 */
#include "verifier/verification_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/marker_file.h"
#include "common/platform/command_interpreter.h"
#include "common/program/program_platform.h"
#include "tests/support/captured_file.h"
#include "tests/support/capturing_sink.h"
#include "tests/support/counting_keyboard.h"
#include "tests/support/current_directory.h"
#include "tests/support/fatal_error_screen.h"
#include "tests/support/faulting_file_system.h"
#include "tests/support/memory_attrib_command.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/real_files.h"
#include "tests/support/temp_directory.h"

namespace qv {
namespace {

using testing::CapturingSink;
using testing::CountingKeyboard;
using testing::CurrentDirectory;
using testing::FaultingFileSystem;
using testing::FileOp;
using testing::IsFatalErrorScreen;
using testing::MemoryAttribCommand;
using testing::MemoryFileSystem;
using testing::Mode;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Reads a manifest of its own, so calling it does not move the one a run is walking. The end entry
// is left out, which gives 33 entries, as many as the dots of a full walk.
std::vector<ManifestEntry> Entries() {
  DistributionManifest manifest;
  std::vector<ManifestEntry> entries;
  for (auto e = manifest.Next(); e.name != kEndEntryName; e = manifest.Next()) entries.push_back(e);
  return entries;
}

// The 'x' filling differs from the status characters, so comparing the whole contents shows that a
// run changed the byte at kStatusOffset and left the others alone.
std::string MarkerWith(char status) {
  std::string bytes(kMarkerLength, 'x');
  bytes[kStatusOffset] = status;
  return bytes;
}

using testing::CapturedFile;

// Display, console and manifest are built anew in each Run, while files, command log, key counts
// and captured diagnostics carry over. A test with two runs must therefore expect the commands of
// both in the log and the second report appended to the first.
class VerificationRunTest : public ::testing::Test {
 protected:
  VerificationRunTest() {
    // The lengths come from the manifest itself, so the untouched kit passes. '?' is neither
    // verdict: a marker that still holds it was not written by a run.
    for (const auto& e : Entries()) {
      files.Put(e.name, e.name == kMarkerName ? MarkerWith('?') : std::string(e.size, 'k'));
    }
  }

  int Run() {
    Display display(ScreenMode::kText);
    Console console(display, sink, keyboard);
    VerifierPlatform platform{files, commands, console, screen.get(), diagnostics.get()};
    DistributionManifest manifest;
    return RunVerification(platform, manifest);
  }

  // at() throws if the marker is too short to hold a status byte, where indexing would read past
  // its end.
  char Status() const { return files.Get(std::string(kMarkerName)).bytes.at(kStatusOffset); }
  bool ReadOnly(const std::string& name) const { return files.Get(name).read_only; }
  // Row 6 with the verification walk's dots from column 31 (the sink drops trailing blanks).
  static std::string WalkRow(int dots) {
    // Without dots the header's closing blank ends the row and is dropped; with dots it stays, as
    // column 30.
    return dots == 0 ? " VERIFYING FILES. Please wait"
                     : " VERIFYING FILES. Please wait " + std::string(dots, '.');
  }
  // Row 7 with the marking walk's dots from column 31.
  static std::string MarkingRow(int dots) { return std::string(30, ' ') + std::string(dots, '.'); }

  void ExpectHeader() const {
    EXPECT_EQ(sink.Row(2), std::string(25, ' ') + "Quorva File Verification");
    EXPECT_EQ(sink.Row(3), std::string(25, ' ') + std::string(27, '-'));
  }
  void ExpectFailureTexts(bool missing) const {
    // The failure texts are printed without a position of their own, so they begin on the row
    // below the walk's row 6, however many dots that row got.
    int row = 7;
    if (missing) {
      EXPECT_EQ(sink.Row(row++),
                "We're sorry but the Shareware disk you received did not contain all the");
      EXPECT_EQ(sink.Row(row++), "neccessary Quorva files.");
    } else {
      EXPECT_EQ(sink.Row(row++),
                "We're sorry but the Shareware disk you received contained corrupted files.");
    }
    EXPECT_EQ(sink.Row(row++), "Quorva programs have been changed making them inoperable.");
    EXPECT_EQ(sink.Row(row++), "Please contact Brevander for a copy of the Shareware version.");
    // Nothing may follow the texts: the missing wording fills rows 7 to 10 and leaves 11 empty,
    // the corrupted wording fills 7 to 9 and leaves 10 empty.
    EXPECT_EQ(sink.Row(row), "");
  }

  MemoryFileSystem files;
  // Declared after files because it is built from it: the attribute commands of a run show up as
  // read_only on those same files.
  MemoryAttribCommand commands{files};
  CapturingSink sink;
  CountingKeyboard keyboard;
  CapturedFile screen, diagnostics;
};

TEST_F(VerificationRunTest, SoundInstallationSucceedsAndMarksEveryFile) {
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);  // a second run over read-only files succeeds as well
    ASSERT_EQ(Run(), 0);
    ExpectHeader();
    EXPECT_EQ(sink.Row(6), WalkRow(33));
    EXPECT_EQ(sink.Row(7), MarkingRow(33));
    // The run prints 32 blanks here, which the sink drops as trailing ones.
    EXPECT_EQ(sink.Row(17), "");
    EXPECT_EQ(sink.Row(18), "            FILES OK.   VERIFICATION COMPLETE");
    EXPECT_EQ(sink.Row(19), "");
    EXPECT_EQ(sink.Row(20),
              " IMPORTANT. To start Quorva, make sure that your DOS Prompt is pointing");
    EXPECT_EQ(sink.Row(21), "            to the directory containing the Quorva files, then type");
    EXPECT_EQ(sink.Row(22), "            QBASIC and press enter");
    // The run sets palette colour 0 to 1318430, which is 30 + 30 * 256 + 20 * 65536, with red in
    // the lowest byte.
    EXPECT_EQ(sink.palette0, (Rgb{30, 30, 20}));
    EXPECT_EQ(Status(), kVerified);
    for (const auto& e : Entries()) EXPECT_EQ(ReadOnly(e.name), e.name != kMarkerName) << e.name;
    EXPECT_EQ(files.Get(std::string(kMarkerName)).bytes, MarkerWith('V'));
    EXPECT_EQ(diagnostics.Text(), "");
  }
  EXPECT_EQ(keyboard.waits, 2);
  EXPECT_TRUE(sink.restored);
  // Both walks mark every file, then the marker write clears the marker's attribute.
  ASSERT_EQ(commands.lines().size(), 2 * 67u);
  EXPECT_EQ(commands.lines()[0], "attrib +r lesson1.bas");
  // The two walks of 33 commands take indexes 0 to 65, so 66 is the first run's marker write.
  EXPECT_EQ(commands.lines()[66], "attrib -r qvcon.qv_");
}

TEST_F(VerificationRunTest, FirstFileAbsentIsMissingAndMarksNothing) {
  files.Delete("lesson1.bas");
  ASSERT_EQ(Run(), 0);
  ExpectHeader();
  // The first open already fails, and a dot is printed after a file has passed.
  EXPECT_EQ(sink.Row(6), WalkRow(0));
  ExpectFailureTexts(/*missing=*/true);
  // Has is asked first because lesson1.bas is gone and has no attribute to look at.
  for (const auto& e : Entries()) EXPECT_FALSE(files.Has(e.name) && ReadOnly(e.name)) << e.name;
  // The walk stopped long before the marker's entry, yet the verdict is still written to it.
  EXPECT_EQ(Status(), kFailed);
  EXPECT_EQ(diagnostics.Text(), "qvverify: lesson1.bas: missing\n");
}

TEST_F(VerificationRunTest, FifthFileOneByteLongIsCorrupted) {
  files.Mutable("lesson4.bas").bytes += 'x';
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(sink.Row(6), WalkRow(4));
  ExpectFailureTexts(/*missing=*/false);
  const auto entries = Entries();
  // A file is made read-only as soon as it passes, not at the end of the walk, so the four before
  // lesson4.bas stay marked although the run fails.
  for (std::size_t i = 0; i < entries.size(); ++i)
    EXPECT_EQ(ReadOnly(entries[i].name), i < 4) << entries[i].name;
  EXPECT_EQ(Status(), kFailed);
  // The status byte is overwritten in place, so the marker keeps its full length.
  EXPECT_EQ(files.Get(std::string(kMarkerName)).bytes.size(), 6144u);
}

TEST_F(VerificationRunTest, SameLengthOtherContentPasses) {
  // 8877 is the length the manifest gives for game3.bas. The walk compares lengths and does not
  // look at the content.
  files.Mutable("game3.bas").bytes.assign(8877, '\0');
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Status(), kVerified);
}

TEST_F(VerificationRunTest, UnopenableFileCountsAsMissing) {
  struct Case {
    const char* name;
    ErrorCode code;
    bool directory;
  };
  for (const Case& c : {Case{"lesson3.bas", ErrorCode::kPermissionDenied, false},
                        Case{"game7.bas", ErrorCode::kTooManyFiles, false},
                        Case{"qvmenu", ErrorCode::kPathFileAccessError, true}}) {
    SCOPED_TRACE(c.name);
    files.ClearFaults();
    // The kit is laid out afresh for each case, since the one before left read-only files and a
    // failed marker. Starting from 'V' proves that this run wrote the failed status.
    for (const auto& e : Entries()) {
      files.Put(e.name, e.name == kMarkerName ? MarkerWith('V') : std::string(e.size, 'k'));
    }
    if (c.directory) {
      files.PutNonRegular(c.name);
    } else {
      files.Fail(FileOp::kOpenInput, c.name, c.code);
    }
    ASSERT_EQ(Run(), 0);
    ExpectFailureTexts(/*missing=*/true);
    EXPECT_EQ(Status(), kFailed);
    // The reports of the earlier cases are still in this text, so it is searched and not compared
    // as a whole.
    const std::string said = diagnostics.Text();
    const std::string why =
        c.directory ? ": not a regular file"
                    : ": could not be opened (" + std::to_string(static_cast<int>(c.code)) + " ";
    EXPECT_NE(said.find(std::string("qvverify: ") + c.name + why), std::string::npos) << said;
  }
}

TEST_F(VerificationRunTest, LengthThatCannotBeObtainedCountsAsMissing) {
  // The file opens and then Length throws. The trap turns that into the missing status, so the
  // user reads the missing wording although the file is there.
  files.Fail(FileOp::kLength, "game3.bas", ErrorCode::kDeviceIoError);
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(sink.Row(6), WalkRow(14));  // game3.bas is the 15th entry
  ExpectFailureTexts(/*missing=*/true);
  EXPECT_FALSE(ReadOnly("game3.bas"));
  EXPECT_TRUE(ReadOnly("game2.bas"));
  EXPECT_EQ(Status(), kFailed);
  EXPECT_EQ(diagnostics.Text(),
            "qvverify: game3.bas: its length could not be obtained (57 Device I/O error: "
            "injected: length game3.bas)\n");
}

TEST_F(VerificationRunTest, FileThatCannotBeLookedAtForTheReportIsSaidSo) {
  files.Delete("game3.bas");
  // With the stat refused, the report cannot tell that the file is gone, so it has to give the
  // error and not the word missing.
  files.Fail(FileOp::kStat, "game3.bas", ErrorCode::kPermissionDenied);
  // This file is sound for the walk, which stops at game3.bas; its line comes from the report's
  // own look at the remaining files.
  files.Fail(FileOp::kStat, "qvmanual.txt", ErrorCode::kDeviceIoError);
  ASSERT_EQ(Run(), 0);
  ExpectFailureTexts(/*missing=*/true);
  EXPECT_EQ(Status(), kFailed);
  EXPECT_EQ(diagnostics.Text(),
            "qvverify: game3.bas: cannot be looked at (70 Permission denied: injected: stat "
            "game3.bas)\n"
            "qvverify: qvmanual.txt: cannot be looked at (57 Device I/O error: injected: stat "
            "qvmanual.txt)\n");
}

// Run where the kit is not: the screen and the new marker are as ever, the report one line.
TEST_F(VerificationRunTest, DirectoryWithoutTheKitIsToldInOneLine) {
  struct Case {
    const char* what;
    bool refused;
    bool left_before;  // the marker an earlier run here created
    std::string said;
  };
  for (const Case& c : {
           Case{"writable", false, false,
                "qvverify: this directory (/home/learner) holds none of the kit's files; a new "
                "qvcon.qv_ of 1345 bytes was left here, which can be deleted\n"},
           Case{"marker refused", true, false,
                "qvverify: this directory (/home/learner) holds none of the kit's files\n"
                "qvverify: the status byte of qvcon.qv_ was not written (70 Permission denied: "
                "injected: open-random qvcon.qv_)\n"},
           Case{"run here before", false, true,
                "qvverify: this directory (/home/learner) holds none of the kit's files but a "
                "qvcon.qv_, which can be deleted\n"},
       }) {
    SCOPED_TRACE(c.what);
    for (const auto& name : files.Names()) files.Delete(name);
    files.ClearFaults();
    files.Put("notes.txt", "the user's own");
    // The same bytes a first run leaves here: 1344 zero bytes, then the failed status.
    if (c.left_before) files.Put("qvcon.qv_", std::string(1344, '\0') + "n");
    if (c.refused) files.Fail(FileOp::kOpenRandom, "qvcon.qv_", ErrorCode::kPermissionDenied);
    // A capture for each case, unlike the fixture's shared one, lets the whole text be compared.
    CapturedFile said;
    Display display(ScreenMode::kText);
    Console console(display, sink, keyboard);
    VerifierPlatform platform{files, commands, console, screen.get(), said.get(), "/home/learner"};
    DistributionManifest manifest;
    ASSERT_EQ(RunVerification(platform, manifest), 0);
    EXPECT_EQ(sink.Row(6), WalkRow(0));
    ExpectFailureTexts(/*missing=*/true);
    if (c.refused) {
      // The refused open must not leave a marker behind, and the user's own file must survive.
      EXPECT_EQ(files.Names(), std::vector<std::string>{"notes.txt"});
    } else {
      // Writing one byte at offset 1344 of an empty file gives 1345 bytes. Where an earlier run
      // left the marker, the same byte is written over and nothing changes.
      EXPECT_EQ(files.Get("qvcon.qv_").bytes, std::string(1344, '\0') + "n");
    }
    EXPECT_EQ(said.Text(), c.said);
  }
}

TEST_F(VerificationRunTest, MarkerCreatedOnAFullDiskIsRemovedAgain) {
  files.Delete(std::string(kMarkerName));
  std::size_t used = 0;
  for (const auto& name : files.Names()) used += files.Get(name).bytes.size();
  // The new marker needs 1345 bytes, so with 1000 free it can be created but not filled.
  files.SetCapacity(used + 1000);
  const std::string said =
      "qvverify: qvcon.qv_: missing\n"
      "qvverify: the status byte of qvcon.qv_ was not written (61 Disk full: qvcon.qv_); the "
      "qvcon.qv_ this run created was removed again\n";
  // Left empty, the marker would make the next run report corrupted files.
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_EQ(Run(), 0);
    ExpectFailureTexts(/*missing=*/true);
    EXPECT_FALSE(files.Has(std::string(kMarkerName)));
    // The second run finds the same state as the first and appends the same two lines.
    EXPECT_EQ(diagnostics.Text(), run == 1 ? said : said + said);
  }
}

TEST_F(VerificationRunTest, LostMarkerIsCreatedShortAndFailsEveryLaterRun) {
  files.Delete(std::string(kMarkerName));
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(sink.Row(6), WalkRow(25));  // the 25 entries before the marker's
  ExpectFailureTexts(/*missing=*/true);
  const std::string created = files.Get(std::string(kMarkerName)).bytes;
  ASSERT_EQ(created.size(), 1345u);
  EXPECT_EQ(created.back(), kFailed);
  EXPECT_EQ(created.find_first_not_of('\0'), 1344u);
  // What the walk found, not the marker the write then created.
  EXPECT_EQ(diagnostics.Text(), "qvverify: qvcon.qv_: missing\n");

  // Now the marker exists, but with 1345 bytes in place of 6144, so the wording changes from
  // missing to corrupted.
  ASSERT_EQ(Run(), 0);
  ExpectFailureTexts(/*missing=*/false);
  // The status write does not lengthen the marker, so the next run would fail in the same way.
  EXPECT_EQ(files.Get(std::string(kMarkerName)).bytes.size(), 1345u);
  EXPECT_NE(diagnostics.Text().find("qvcon.qv_: 1345 bytes, the manifest gives 6144"),
            std::string::npos);
}

TEST_F(VerificationRunTest, AttribThatCannotStartMarksTheNextFileMissing) {
  // The failure is caught by the missing-file trap: the dot is still printed, the next
  // file is opened but not length-tested, and the walk ends there.
  commands.FailToStart("attrib +r lesson2a.bas", ErrorCode::kFileNotFound);
  ASSERT_EQ(Run(), 0);
  // One dot is for lesson1.bas, the other for lesson2a.bas, whose length had passed before its
  // command failed.
  EXPECT_EQ(sink.Row(6), WalkRow(2));
  ExpectFailureTexts(/*missing=*/true);
  // The walk opens the next file without testing it; the report looks at the files (and
  // opens those after the stop) only after the walk, and before the marker write.
  const std::vector<std::string>& log = files.log();
  std::vector<std::string> opened;
  std::vector<std::size_t> stats;
  for (std::size_t i = 0; i < log.size(); ++i) {
    // Collecting stops at the first stat, because later opens belong to the report and not to the
    // walk.
    if (log[i].rfind("open ", 0) == 0 && stats.empty()) opened.push_back(log[i].substr(5));
    if (log[i].rfind("stat ", 0) == 0) stats.push_back(i);
  }
  EXPECT_EQ(opened, (std::vector<std::string>{"lesson1.bas", "lesson2a.bas", "lesson2.bas"}));
  const auto index_of = [&](const std::string& op) {
    return static_cast<std::size_t>(std::find(log.begin(), log.end(), op) - log.begin());
  };
  ASSERT_FALSE(stats.empty());
  EXPECT_GT(stats.front(), index_of("open lesson2.bas"));
  EXPECT_LT(stats.back(), index_of("open-random qvcon.qv_"));
  EXPECT_EQ(Status(), kFailed);
  EXPECT_EQ(diagnostics.Text(),
            "qvverify: lesson2a.bas: could not be made read-only: the attribute command did not "
            "start (53 File not found: cannot start: attrib +r lesson2a.bas), so lesson2.bas was "
            "not tested\n");
}

TEST_F(VerificationRunTest, AttribThatCannotStartOnTheLastFileStillSucceeds) {
  // readme.txt is the last entry. The trap sets the missing status, but the walk tests the status
  // after opening a further file; it meets the end entry first and returns success.
  commands.FailToStart("attrib +r readme.txt", ErrorCode::kFileNotFound);
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(sink.Row(6), WalkRow(33));
  EXPECT_EQ(Status(), kVerified);
}

TEST_F(VerificationRunTest, MarkerWriteFailuresArePassedOver) {
  struct Case {
    const char* what;
    FileOp op;
  };
  for (const Case& c : {Case{"open refused", FileOp::kOpenRandom},
                        Case{"write refused", FileOp::kWriteAt}, Case{"close", FileOp::kClose}}) {
    SCOPED_TRACE(c.what);
    files.ClearFaults();
    // Set back to 'n' before each case, so that a 'V' afterwards can only come from this run.
    files.Mutable(std::string(kMarkerName)).bytes = MarkerWith('n');
    files.Fail(c.op, std::string(kMarkerName), ErrorCode::kPermissionDenied);
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(sink.Row(18), "            FILES OK.   VERIFICATION COMPLETE");
    // When the close fails the byte is already in place, so the marker reads verified even though
    // the report says it was not written.
    EXPECT_EQ(Status(), c.op == FileOp::kClose ? kVerified : kFailed);
    EXPECT_NE(diagnostics.Text().find("status byte of qvcon.qv_ was not written"),
              std::string::npos);
  }
  // A marker that refuses writing keeps its byte.
  files.ClearFaults();
  files.Mutable(std::string(kMarkerName)).bytes = MarkerWith('n');
  // The attribute command that would unlock the marker does not start, so the marker stays
  // read-only and the write is refused without any planted file fault.
  commands.FailToStart("attrib -r qvcon.qv_", ErrorCode::kFileNotFound);
  files.Mutable(std::string(kMarkerName)).read_only = true;
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Status(), kFailed);
  // Three cases and the run after them, each reaching the key wait in spite of its failure.
  EXPECT_EQ(keyboard.waits, 4);
}

TEST_F(VerificationRunTest, LaterFaultsAreReportedAfterTheOneThatStoppedTheRun) {
  // The faults are planted out of order, while the report begins with lesson9.bas, where the walk
  // stops, and goes on with those after it.
  files.Mutable("game2.bas").bytes += "xx";
  files.Delete("qvdemo.txt");
  files.PutNonRegular("readme.txt");
  files.Mutable("lesson9.bas").bytes.pop_back();
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(diagnostics.Text(),
            "qvverify: lesson9.bas: 6647 bytes, the manifest gives 6648\n"
            "qvverify: game2.bas: 10256 bytes, the manifest gives 10254\n"
            "qvverify: qvdemo.txt: missing\n"
            "qvverify: readme.txt: not a regular file\n");
  EXPECT_FALSE(ReadOnly("game2.bas"));  // looked at, never marked
}

TEST_F(VerificationRunTest, ScreenSetUpFailureEndsWithTheFatalErrorReport) {
  // The mode switch comes before the trap is installed, so its error reaches the catch in Run,
  // which returns before any file is opened.
  sink.fail_mode_switch = ErrorCode::kIllegalFunctionCall;
  EXPECT_NE(Run(), 0);
  const std::string report = screen.Text();
  EXPECT_TRUE(IsFatalErrorScreen(report, "Illegal function call", "QVVERIFY")) << report;
  // The one key read belongs to the fatal error report; the key wait that ends a normal run is not
  // reached.
  EXPECT_EQ(keyboard.reads, 1);
  EXPECT_EQ(keyboard.waits, 0);
  // Neither verdict was written and, as the empty command log shows, no attribute was touched.
  EXPECT_EQ(Status(), '?');
  EXPECT_TRUE(commands.lines().empty());
}

// The walk on the real file services of a kit directory, failing through the forwarding
// wrapper where the system itself will not fail on demand.
TEST(VerificationRunOnRealFilesTest, LengthThatCannotBeObtainedCountsAsMissing) {
  TempDir kit;
  for (const auto& e : Entries()) {
    WriteFile(kit / e.name, e.name == kMarkerName ? MarkerWith('?') : std::string(e.size, 'k'));
  }
  // The manifest's names are relative, so the run has to take place inside the kit directory.
  // Declared after kit, this object is destroyed before it.
  CurrentDirectory in_kit(kit.path());
  ProgramPlatform system = NewSystemPlatform();
  // Forwards to the system's files apart from the planted fault, so opening, closing and the
  // marker write are real.
  FaultingFileSystem files(system.open_files());
  CommandInterpreter& commands = *system.commands;
  files.Fail(FileOp::kLength, "game3.bas", ErrorCode::kDeviceIoError);
  CapturingSink sink;
  CountingKeyboard keyboard;
  CapturedFile screen, diagnostics;
  Display display(ScreenMode::kText);
  Console console(display, sink, keyboard);
  VerifierPlatform platform{files, commands, console, screen.get(), diagnostics.get()};
  DistributionManifest manifest;
  ASSERT_EQ(RunVerification(platform, manifest), 0);
  // This row tells the two wordings apart: with corrupted files, row 8 would hold the line about
  // changed programs.
  EXPECT_EQ(sink.Row(8), "neccessary Quorva files.");
  EXPECT_EQ(ReadFile(kit / "qvcon.qv_"), MarkerWith(kFailed));
  // The file before the failing one passed, and the real attribute command took the write
  // permission from owner, group and others.
  EXPECT_EQ(Mode(kit / "game2.bas") & 0222, 0u);
  // The owner can still write game3.bas, because the walk stopped before its attribute command.
  EXPECT_NE(Mode(kit / "game3.bas") & 0200, 0u);
  EXPECT_EQ(diagnostics.Text(),
            "qvverify: game3.bas: its length could not be obtained (57 Device I/O error: "
            "injected: length game3.bas)\n");
}

}  // namespace
}  // namespace qv
