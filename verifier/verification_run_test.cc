#include "verifier/verification_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/marker_file.h"
#include "tests/support/captured_file.h"
#include "tests/support/capturing_sink.h"
#include "tests/support/counting_keyboard.h"
#include "tests/support/memory_attrib_command.h"
#include "tests/support/memory_file_system.h"

namespace qv {
namespace {

using testing::CapturingSink;
using testing::CountingKeyboard;
using testing::FileOp;
using testing::MemoryAttribCommand;
using testing::MemoryFileSystem;

std::vector<ManifestEntry> Entries() {
  DistributionManifest manifest;
  std::vector<ManifestEntry> entries;
  for (auto e = manifest.Next(); e.name != kEndEntryName; e = manifest.Next()) entries.push_back(e);
  return entries;
}

std::string MarkerWith(char status) {
  std::string bytes(kMarkerLength, 'x');
  bytes[kStatusOffset] = status;
  return bytes;
}

using testing::CapturedFile;

class VerificationRunTest : public ::testing::Test {
 protected:
  VerificationRunTest() {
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

  char Status() const { return files.Get(std::string(kMarkerName)).bytes.at(kStatusOffset); }
  bool ReadOnly(const std::string& name) const { return files.Get(name).read_only; }
  std::string Dots(int row) const { return sink.Row(row).substr(30); }

  void ExpectHeader() const {
    EXPECT_EQ(sink.Row(2), std::string(25, ' ') + "Quorva File Verification");
    EXPECT_EQ(sink.Row(3), std::string(25, ' ') + std::string(27, '-'));
    EXPECT_EQ((sink.Row(6) + "  ").substr(0, 30), " VERIFYING FILES. Please wait ");
  }
  void ExpectFailureTexts(bool missing) const {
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
    EXPECT_EQ(sink.Row(row), "");
  }

  MemoryFileSystem files;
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
    EXPECT_EQ(Dots(6), std::string(33, '.'));
    EXPECT_EQ(Dots(7), std::string(33, '.'));
    EXPECT_EQ(sink.Row(17), "");
    EXPECT_EQ(sink.Row(18), "            FILES OK.   VERIFICATION COMPLETE");
    EXPECT_EQ(sink.Row(19), "");
    EXPECT_EQ(sink.Row(20),
              " IMPORTANT. To start Quorva, make sure that your DOS Prompt is pointing");
    EXPECT_EQ(sink.Row(21), "            to the directory containing the Quorva files, then type");
    EXPECT_EQ(sink.Row(22), "            QBASIC and press enter");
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
  EXPECT_EQ(commands.lines()[66], "attrib -r qvcon.qv_");
}

TEST_F(VerificationRunTest, FirstFileAbsentIsMissingAndMarksNothing) {
  files.Delete("lesson1.bas");
  ASSERT_EQ(Run(), 0);
  ExpectHeader();
  EXPECT_EQ(sink.Row(6), " VERIFYING FILES. Please wait");
  ExpectFailureTexts(/*missing=*/true);
  for (const auto& e : Entries()) EXPECT_FALSE(files.Has(e.name) && ReadOnly(e.name)) << e.name;
  EXPECT_EQ(Status(), kFailed);
  EXPECT_EQ(diagnostics.Text(), "qvverify: lesson1.bas: missing\n");
}

TEST_F(VerificationRunTest, FifthFileOneByteLongIsCorrupted) {
  files.Mutable("lesson4.bas").bytes += 'x';
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Dots(6), "....");
  ExpectFailureTexts(/*missing=*/false);
  const auto entries = Entries();
  for (std::size_t i = 0; i < entries.size(); ++i)
    EXPECT_EQ(ReadOnly(entries[i].name), i < 4) << entries[i].name;
  EXPECT_EQ(Status(), kFailed);
  EXPECT_EQ(files.Get(std::string(kMarkerName)).bytes.size(), 6144u);
}

TEST_F(VerificationRunTest, SameLengthOtherContentPasses) {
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
    const std::string said = diagnostics.Text();
    const std::string why =
        c.directory ? ": not a regular file"
                    : ": could not be opened (" + std::to_string(static_cast<int>(c.code)) + " ";
    EXPECT_NE(said.find(std::string("qvverify: ") + c.name + why), std::string::npos) << said;
  }
}

TEST_F(VerificationRunTest, LostMarkerIsCreatedShortAndFailsEveryLaterRun) {
  files.Delete(std::string(kMarkerName));
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Dots(6), std::string(25, '.'));  // the 25 entries before the marker's
  ExpectFailureTexts(/*missing=*/true);
  const std::string created = files.Get(std::string(kMarkerName)).bytes;
  ASSERT_EQ(created.size(), 1345u);
  EXPECT_EQ(created.back(), kFailed);
  EXPECT_EQ(created.find_first_not_of('\0'), 1344u);

  ASSERT_EQ(Run(), 0);
  ExpectFailureTexts(/*missing=*/false);
  EXPECT_EQ(files.Get(std::string(kMarkerName)).bytes.size(), 1345u);
  EXPECT_NE(diagnostics.Text().find("qvcon.qv_: 1345 bytes, the manifest gives 6144"),
            std::string::npos);
}

TEST_F(VerificationRunTest, AttribThatCannotStartMarksTheNextFileMissing) {
  // The failure is caught by the missing-file trap: the dot is still printed, the next
  // file is opened but not length-tested, and the walk ends there.
  commands.FailToStart("attrib +r lesson2a.bas", ErrorCode::kFileNotFound);
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Dots(6), "..");
  ExpectFailureTexts(/*missing=*/true);
  EXPECT_EQ(files.log().back().rfind("stat", 0), 0u);  // report only looks afterwards
  std::vector<std::string> opened;
  for (const auto& entry : files.log())
    if (entry.rfind("open ", 0) == 0) opened.push_back(entry.substr(5));
  EXPECT_EQ(opened, (std::vector<std::string>{"lesson1.bas", "lesson2a.bas", "lesson2.bas"}));
  EXPECT_EQ(Status(), kFailed);
  EXPECT_EQ(diagnostics.Text(),
            "qvverify: lesson2a.bas: could not be made read-only: the attribute command did not "
            "start (53 File not found), so lesson2.bas was not tested\n");
}

TEST_F(VerificationRunTest, AttribThatCannotStartOnTheLastFileStillSucceeds) {
  commands.FailToStart("attrib +r readme.txt", ErrorCode::kFileNotFound);
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Dots(6), std::string(33, '.'));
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
    files.Mutable(std::string(kMarkerName)).bytes = MarkerWith('n');
    files.Fail(c.op, std::string(kMarkerName), ErrorCode::kPermissionDenied);
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(sink.Row(18), "            FILES OK.   VERIFICATION COMPLETE");
    EXPECT_EQ(Status(), c.op == FileOp::kClose ? kVerified : kFailed);
    EXPECT_NE(diagnostics.Text().find("status byte of qvcon.qv_ was not written"),
              std::string::npos);
  }
  // A marker that refuses writing keeps its byte.
  files.ClearFaults();
  files.Mutable(std::string(kMarkerName)).bytes = MarkerWith('n');
  commands.FailToStart("attrib -r qvcon.qv_", ErrorCode::kFileNotFound);
  files.Mutable(std::string(kMarkerName)).read_only = true;
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Status(), kFailed);
  EXPECT_EQ(keyboard.waits, 4);
}

TEST_F(VerificationRunTest, LaterFaultsAreReportedAfterTheOneThatStoppedTheRun) {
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
  sink.fail_mode_switch = ErrorCode::kIllegalFunctionCall;
  EXPECT_NE(Run(), 0);
  const std::string report = screen.Text();
  ASSERT_EQ(report.rfind("\nIllegal function call in module QVVERIFY at address ", 0), 0u);
  const std::string address = report.substr(53, 9);
  EXPECT_EQ(address.size(), 9u);
  EXPECT_EQ(address[4], ':');
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 7, 8})
    EXPECT_TRUE(std::isxdigit(address[i]) && !std::islower(address[i])) << address;
  EXPECT_EQ(report.substr(62), "\nHit any key to return to system\n");
  EXPECT_EQ(keyboard.reads, 1);
  EXPECT_EQ(keyboard.waits, 0);
  EXPECT_EQ(Status(), '?');
  EXPECT_TRUE(commands.lines().empty());
}

}  // namespace
}  // namespace qv
