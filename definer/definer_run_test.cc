/*
 * Drives RunDefiner from the marker gate to the closing of the sprite file and checks what a run
 * leaves behind: the bytes of qvsprdef.tmp, the screen rows, the number of key waits and the
 * diagnostic line. The helpers build a marker and a character file as text, a test puts them into
 * a file system, arms a fault if it wants one, runs, and then looks at the doubles. Most tests
 * share the fixture's in-memory files, and the last one repeats some failures in a real directory.
 * Tables of cases reuse one file system or one keyboard, so each loop has to undo what the case
 * before it left.
 */
#include "definer/definer_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "common/marker_file.h"
#include "common/platform/file_system.h"
#include "common/platform/replacement_file.h"
#include "common/program/program_platform.h"
#include "definer/shape_rasteriser.h"
#include "definer/sprite_writer.h"
#include "tests/support/captured_file.h"
#include "tests/support/capturing_sink.h"
#include "tests/support/counting_keyboard.h"
#include "tests/support/current_directory.h"
#include "tests/support/definer_screens.h"
#include "tests/support/faulting_file_system.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/real_files.h"
#include "tests/support/sprite_records.h"
#include "tests/support/temp_directory.h"

namespace qv {
namespace {

using testing::CapturingSink;
using testing::CountingKeyboard;
using testing::CurrentDirectory;
using testing::FaultingFileSystem;
using testing::FileOp;
using testing::kBlankSmallCellLines;
using testing::kSixteenFSmallCellLines;
using testing::MemoryFileSystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// The expected lines come from the test support and not from the definer's own table, so a change
// to one alone makes the tests fail.
const std::vector<std::string>& kErrorScreen = qv::testing::kDefinerErrorScreen;

// Fills the marker with dots and sets the status byte only when the length reaches past
// kStatusOffset. A shorter marker therefore has no status at all, whatever `status` says, and the
// index stays inside the string.
std::string Marker(char status, std::size_t length = kMarkerLength) {
  std::string bytes(length, '.');
  if (length > static_cast<std::size_t>(kStatusOffset)) bytes[kStatusOffset] = status;
  return bytes;
}

// A character definition file: header, then records of quoted rows, then what follows.
std::string CharacterFile(
    const std::string& size_code, const std::string& background,
    const std::vector<std::pair<std::string, std::vector<std::string>>>& records,
    const std::string& tail = "99\r\n") {
  // Rows are quoted here, so an empty row becomes a line of two quotes. The default tail is the
  // end sentinel; an empty tail makes the file stop right after the last row, which is how the
  // tests reach the end of input. No records and the default tail give "1\r\n-1\r\n99\r\n".
  std::string text = size_code + "\r\n" + background + "\r\n";
  for (const auto& [number, rows] : records) {
    text += number + "\r\n";
    for (const auto& row : rows) text += "\"" + row + "\"\r\n";
  }
  return text + tail;
}

// Twelve rows are what a record holds under size code 1. Size code 2 needs 30, and a smaller count
// cuts the record short.
std::vector<std::string> Rows(const std::string& row, int count = 12) {
  return std::vector<std::string>(static_cast<std::size_t>(count), row);
}

using StderrFile = testing::CapturedFile;

// Each test gets its own file system, screen, keyboard and diagnostics. Within one test they are
// shared by all its runs, so key waits and diagnostic text add up unless the test resets or
// replaces them.
class DefinerRunTest : public ::testing::Test {
 protected:
  // The valid marker lets every test of the fixture past the gate unless it replaces or removes
  // the file.
  DefinerRunTest() { files.Put(std::string(kMarkerName), Marker('V')); }

  // Colour 0 starts at a known value, so a test can tell a background that was set from one that
  // was left alone: 0x010203 reads back as Rgb{3, 2, 1}, the lowest byte first. The mode is set
  // before the run because RunDefiner itself sets none.
  int Run(ScreenMode mode = ScreenMode::kSixteenColour) {
    display.SetMode(mode);
    display.SetPaletteColour(0, 0x010203);
    Console console(display, sink, keyboard);
    DefinerPlatform platform{files, console, diagnostics.get()};
    return RunDefiner(platform);
  }

  std::string Sprites() const { return files.Get(std::string(kSpriteFileName)).bytes; }
  bool HasSprites() const { return files.Has(std::string(kSpriteFileName)); }
  // The sprite file gets its real name only when it is closed. A temporary name still present
  // after a run means an unfinished file was neither renamed nor discarded.
  bool HasTemporary() const {
    const std::vector<std::string> names = files.Names();
    return std::any_of(names.begin(), names.end(), [](const std::string& name) {
      return IsTemporaryNameOf(name, kSpriteFileName);
    });
  }

  // Expects the eleven lines from the top row on, with row 12 empty, and neither a sprite file nor
  // its temporary one. The key count must be exactly 1, so a loop has to set `waits` to 0 before
  // each run. It does not fit a run whose delete was refused, since the old sprite file then
  // stays.
  void ExpectErrorScreen() {
    ASSERT_GE(sink.rows.size(), 12u);
    for (std::size_t i = 0; i < kErrorScreen.size(); ++i)
      EXPECT_EQ(sink.rows[i], kErrorScreen[i]) << "row " << i + 1;
    EXPECT_EQ(sink.rows[11], "");
    EXPECT_EQ(keyboard.waits, 1);
    EXPECT_FALSE(HasSprites());
    EXPECT_FALSE(HasTemporary());
  }

  MemoryFileSystem files;
  // Outlives the Console of each run, so palette and pixels can still be read after the run has
  // ended.
  Display display{ScreenMode::kSixteenColour};
  CapturingSink sink;
  CountingKeyboard keyboard;
  StderrFile diagnostics;
};

// Rows of spaces are not empty strings, so the record is drawn, captured and written although
// nothing shows. A successful run waits for no key.
TEST_F(DefinerRunTest, BlankSmallCellGivesTheQuotedRecord) {
  files.Put("qvchrdef.tmp", CharacterFile("1", "-1", {{"1", Rows("    ")}}));
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Sprites(), "1\r\n" + kBlankSmallCellLines + "99\r\n");
  EXPECT_FALSE(HasTemporary());
  EXPECT_EQ(keyboard.waits, 0);
  EXPECT_EQ(sink.key_waits, 0);
  EXPECT_EQ(diagnostics.Text(), "");
  EXPECT_EQ(display.palette(0), (Rgb{3, 2, 1}));  // -1 leaves colour 0 alone
}

// A background of 0 passes the `background >= 0` test and replaces the fixture's colour, where -1
// would skip it.
TEST_F(DefinerRunTest, SixteenFsGiveTheQuotedValueLines) {
  files.Put("qvchrdef.tmp", CharacterFile("1", "0", {{"1", Rows(std::string(16, 'F'))}}));
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Sprites(), "1\r\n" + kSixteenFSmallCellLines + "99\r\n");
  EXPECT_EQ(display.palette(0), (Rgb{0, 0, 0}));  // 0 sets colour 0 to colour value 0
  EXPECT_EQ(display.Pixel(16, 12), 15);           // the last shape stays on the screen
}

// The loop ends in two ways: at once when the number equals 99, or at its top when the number just
// handled was 99 or more. So 100 still has its record written, and the garbage after it is not
// read. 99.5 reads its twelve empty rows, writes nothing and then leaves, which is why its file
// can do without a sentinel.
TEST_F(DefinerRunTest, LoopExitsAndPassedOverRecords) {
  struct Case {
    const char* what;
    std::string file;
    std::string expected;
  };
  const std::string one_block(kBlankSmallCellLines);
  for (const Case& c : {
           Case{"only the sentinel", CharacterFile("1", "-1", {}), "99\r\n"},
           Case{"number above 99 ends the run after its record",
                CharacterFile("1", "-1", {{"100", Rows(" ")}}, "garbage that is never read"),
                "100\r\n" + one_block + "99\r\n"},
           Case{"99.5 is not the sentinel", CharacterFile("1", "-1", {{"99.5", Rows("")}}, ""),
                "99\r\n"},
           Case{"empty records leave no trace",
                CharacterFile("1", "-1", {{"5", Rows("")}, {"6", Rows(" ")}}),
                "6\r\n" + one_block + "99\r\n"},
           Case{"unquoted empty lines are empty rows",
                "1\r\n-1\r\n7\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n99\r\n", "99\r\n"},
       }) {
    SCOPED_TRACE(c.what);
    files.Put("qvchrdef.tmp", c.file);
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Sprites(), c.expected);
    EXPECT_EQ(diagnostics.Text(), "");
  }
}

// The comparison is exact, so a lower-case 'v' is refused too. The last marker, of 1344 bytes, is
// too short to hold a status byte: it must lead to the same refusal and not to the error screen.
TEST_F(DefinerRunTest, GateRefusesAnythingButV) {
  for (const std::string& marker :
       {Marker('v'), Marker('n'), Marker(' '), Marker('\0'), Marker('N'), Marker('V', 1344)}) {
    SCOPED_TRACE(static_cast<int>(marker.size() > 1344 ? marker[1344] : -1));
    files.Put(std::string(kMarkerName), marker);
    files.Put(std::string(kSpriteFileName), "old");
    // The log keeps growing over the cases, so only the entries from this index on belong to the
    // coming run.
    const std::size_t operations = files.log().size();
    keyboard.waits = 0;
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(sink.Row(1), "Please run program QVVERIFY.EXE");
    EXPECT_EQ(sink.Row(2), "to verify files recieved");
    EXPECT_EQ(sink.Row(3), "before running Quorva programs.");
    EXPECT_EQ(keyboard.waits, 1);
    // The refusal returns before DefineShapes, where the old sprite file would be deleted, so the
    // file must still be there.
    EXPECT_EQ(Sprites(), "old");
    EXPECT_EQ(files.Get(std::string(kMarkerName)).bytes, marker);
    // Only the marker was touched.
    for (std::size_t i = operations; i < files.log().size(); ++i)
      EXPECT_NE(files.log()[i].find("qvcon.qv_"), std::string::npos) << files.log()[i];
    EXPECT_EQ(diagnostics.Text(), "");
  }
}

// The gate only reads the status byte, so a read-only marker must not stop the run.
TEST_F(DefinerRunTest, ReadOnlyMarkerIsReadNormally) {
  files.Put(std::string(kMarkerName), Marker('V'), /*read_only=*/true);
  files.Put("qvchrdef.tmp", CharacterFile("1", "-1", {}));
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Sprites(), "99\r\n");
}

// Each case breaks one step, and the position that the run records before every step must turn up
// in the message. Several cases start with an old sprite file, which must be gone afterwards even
// if the run failed before reaching its own delete.
TEST_F(DefinerRunTest, EveryFailureEndsOnTheErrorScreenWithTheRealCause) {
  struct Case {
    const char* what;
    // Runs after the files are reset to a lone valid marker, so it may add to them, delete the
    // marker or arm faults.
    std::function<void(MemoryFileSystem&)> arrange;
    ScreenMode mode;
    // Only the beginning of the message after "qvdefine: "; a detail in brackets may follow it.
    std::string cause;
  };
  // Two records, so that a fault can also fall on the second one.
  const std::string good = CharacterFile("1", "-1", {{"1", Rows("1")}, {"2", Rows("2")}});
  const std::vector<Case> cases = {
      {"marker missing",
       [](MemoryFileSystem& f) {
         f.Delete("qvcon.qv_");
         f.Put("qvsprdef.tmp", "old");
       },
       ScreenMode::kSixteenColour, "53 File not found while reading the status byte of qvcon.qv_"},
      {"marker vanishes after the existence test",
       [](MemoryFileSystem& f) {
         // The file is there but opening it reports that it is not, which must read like a missing
         // marker.
         f.Fail(FileOp::kOpenRandom, "qvcon.qv_", ErrorCode::kFileNotFound);
       },
       ScreenMode::kSixteenColour, "53 File not found while reading the status byte"},
      {"character file missing, old sprite file",
       [](MemoryFileSystem& f) { f.Put("qvsprdef.tmp", "old"); }, ScreenMode::kSixteenColour,
       "53 File not found while opening qvchrdef.tmp"},
      {"ends after the fifth row",
       [](MemoryFileSystem& f) {
         // Five rows of twelve: the row counter stands at 6 when the input runs out, and the
         // message names row 6.
         f.Put("qvchrdef.tmp", CharacterFile("1", "-1", {{"1", Rows("1", 5)}}, ""));
       },
       ScreenMode::kSixteenColour,
       "62 Input past end of file while reading row string 6 of record 1 (character 1)"},
      {"ends between records",
       [&](MemoryFileSystem& f) {
         // The record counter goes up before the number is read, so the input ends in record 2
         // although only one exists.
         f.Put("qvchrdef.tmp", CharacterFile("1", "-1", {{"1", Rows("1")}}, ""));
       },
       ScreenMode::kSixteenColour,
       "62 Input past end of file while reading the character number of record 2"},
      {"background colour overflows",
       [](MemoryFileSystem& f) { f.Put("qvchrdef.tmp", "1\r\n2147483648\r\n99\r\n"); },
       ScreenMode::kSixteenColour, "6 Overflow while reading the background colour"},
      {"colour the mode does not accept",
       [](MemoryFileSystem& f) { f.Put("qvchrdef.tmp", "1\r\n64\r\n99\r\n"); },
       ScreenMode::kSixteenColour, "5 Illegal function call while setting the background colour"},
      {"text mode with a shape", [&](MemoryFileSystem& f) { f.Put("qvchrdef.tmp", good); },
       ScreenMode::kText, "5 Illegal function call while drawing record 1 (character 1)"},
      {"large cell in 256 colours",
       [](MemoryFileSystem& f) {
         f.Put("qvchrdef.tmp", CharacterFile("2", "-1", {{"1", Rows("1", 30)}}));
       },
       ScreenMode::kTwoFiftySix, "5 Illegal function call while capturing record 1 (character 1)"},
      {"disk full",
       [&](MemoryFileSystem& f) {
         f.Put("qvchrdef.tmp", good);
         // Leaves 100 bytes beyond the two input files, too few for the first record.
         f.SetCapacity(f.Get("qvchrdef.tmp").bytes.size() + f.Get("qvcon.qv_").bytes.size() + 100);
       },
       ScreenMode::kSixteenColour, "61 Disk full while writing record 1 (character 1)"},
      {"write refused",
       [&](MemoryFileSystem& f) {
         f.Put("qvchrdef.tmp", good);
         // The final 1 lets one write through, so record 1 succeeds and record 2 is refused.
         f.Fail(FileOp::kWrite, "qvsprdef.tmp", ErrorCode::kPermissionDenied, 1);
       },
       ScreenMode::kSixteenColour, "70 Permission denied while writing record 2 (character 2)"},
      {"close fails",
       [&](MemoryFileSystem& f) {
         f.Put("qvchrdef.tmp", good);
         f.Fail(FileOp::kClose, "qvsprdef.tmp", ErrorCode::kDiskFull);
       },
       ScreenMode::kSixteenColour, "61 Disk full while finishing qvsprdef.tmp"},
      {"character file cannot be read",
       [&](MemoryFileSystem& f) {
         f.Put("qvchrdef.tmp", good);
         f.Put("qvsprdef.tmp", "old");
         // Opening succeeds and the first read fails. The run has deleted the old sprite file by
         // then.
         f.Fail(FileOp::kRead, "qvchrdef.tmp", ErrorCode::kDeviceIoError);
       },
       ScreenMode::kSixteenColour,
       "57 Device I/O error while reading the size code from qvchrdef.tmp"},
      {"status byte cannot be read",
       [&](MemoryFileSystem& f) {
         f.Put("qvchrdef.tmp", good);
         f.Put("qvsprdef.tmp", "old");
         // Fails before DefineShapes, so only the error screen's clean-up can remove the old
         // sprite file.
         f.Fail(FileOp::kReadAt, "qvcon.qv_", ErrorCode::kDeviceIoError);
       },
       ScreenMode::kSixteenColour,
       "57 Device I/O error while reading the status byte of qvcon.qv_"},
      {"new sprite file cannot be renamed",
       [&](MemoryFileSystem& f) {
         f.Put("qvchrdef.tmp", good);
         // The rename is part of closing the sprite file, hence "finishing" in the message.
         f.Fail(FileOp::kRename, "qvsprdef.tmp", ErrorCode::kPermissionDenied);
       },
       ScreenMode::kSixteenColour, "70 Permission denied while finishing qvsprdef.tmp"},
      {"sprite file cannot be created",
       [&](MemoryFileSystem& f) {
         f.Put("qvchrdef.tmp", good);
         f.Fail(FileOp::kCreate, "qvsprdef.tmp", ErrorCode::kPermissionDenied);
       },
       ScreenMode::kSixteenColour, "70 Permission denied while creating qvsprdef.tmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem& f = files;
    // Faults and capacity belong to the shared file system and would otherwise carry over into the
    // next case.
    f.ClearFaults();
    f.SetCapacity(1 << 30);
    for (const auto& name : f.Names()) f.Delete(name);
    f.Put("qvcon.qv_", Marker('V'));
    c.arrange(f);
    keyboard.waits = 0;
    // A new file for each case, so that the text read back is this run's line alone.
    StderrFile stderr_file;
    Console console(display, sink, keyboard);
    display.SetMode(c.mode);
    DefinerPlatform platform{files, console, stderr_file.get()};
    ASSERT_EQ(RunDefiner(platform), 0);
    ExpectErrorScreen();
    const std::string said = stderr_file.Text();
    // rfind with position 0 tests whether the text begins with the cause.
    EXPECT_EQ(said.rfind("qvdefine: " + c.cause, 0), 0u) << said;
    EXPECT_EQ(said.back(), '\n');
    // The first newline is also the last character, so the diagnostics are exactly one line.
    EXPECT_EQ(said.find('\n'), said.size() - 1);
    // The marker must be unchanged wherever it exists; the first case has deleted it.
    EXPECT_FALSE(files.Has("qvcon.qv_") && files.Get("qvcon.qv_").bytes != Marker('V'));
  }
}

// The error screen closes the character file with nothing to catch what its Close throws:
// every input file keeps the promise that it never does.
static_assert(noexcept(std::declval<InputFile&>().Close()));

// The error screen deletes the sprite files once; what the system refuses stays, and the
// cause line says so after the real cause.
TEST_F(DefinerRunTest, CleanUpThatTheSystemRefusesIsNotRetried) {
  struct Case {
    const char* what;
    bool character_file;
    FileOp op;
    // The whole line this time, because the part after the real cause is what matters here.
    std::string said;
  };
  for (const Case& c : {
           Case{"old sprite file not deleted", false, FileOp::kDelete,
                "qvdefine: 53 File not found while opening qvchrdef.tmp [qvchrdef.tmp]; "
                "qvsprdef.tmp could not be deleted (70 Permission denied: injected: delete "
                "qvsprdef.tmp) and is left here: the run failed, so it is no output of this "
                "run\n"},
           Case{"sprite file cannot be looked at", true, FileOp::kStat,
                "qvdefine: 70 Permission denied while creating qvsprdef.tmp [injected: stat "
                "qvsprdef.tmp]; qvsprdef.tmp could not be deleted (70 Permission denied: "
                "injected: stat qvsprdef.tmp) and is left here: the run failed, so it is no "
                "output of this run\n"},
       }) {
    SCOPED_TRACE(c.what);
    // Faults must go first: a refused delete left armed would also hit the clearing of the files
    // below.
    files.ClearFaults();
    for (const auto& name : files.Names()) files.Delete(name);
    files.Put(std::string(kMarkerName), Marker('V'));
    if (c.character_file) files.Put("qvchrdef.tmp", CharacterFile("1", "-1", {}));
    files.Put("qvsprdef.tmp", "old");
    files.Fail(c.op, "qvsprdef.tmp", ErrorCode::kPermissionDenied);
    keyboard.waits = 0;
    // Taken after the setup, so that the deletes made there are not counted as the run's.
    const auto case_start = static_cast<std::ptrdiff_t>(files.log().size());
    StderrFile said;
    Console console(display, sink, keyboard);
    DefinerPlatform platform{files, console, said.get()};
    ASSERT_EQ(RunDefiner(platform), 0);
    // ExpectErrorScreen would not do here, as it requires the sprite file to be gone.
    for (std::size_t i = 0; i < kErrorScreen.size(); ++i)
      EXPECT_EQ(sink.rows[i], kErrorScreen[i]) << "row " << i + 1;
    EXPECT_EQ(keyboard.waits, 1);
    EXPECT_EQ(Sprites(), "old");
    EXPECT_FALSE(HasTemporary());
    const auto& log = files.log();
    // With the character file missing, the run fails before its own delete, so the one attempt is
    // the error screen's. With the stat fault, both the run and the error screen fail at Stat and
    // neither gets as far as Delete.
    EXPECT_EQ(std::count(log.begin() + case_start, log.end(), "delete qvsprdef.tmp"),
              c.op == FileOp::kDelete ? 1 : 0);
    EXPECT_EQ(said.Text(), c.said);
  }
}

// A lack of memory is the run's 7 "Out of memory", on the error screen like any failure.
TEST_F(DefinerRunTest, LackOfMemoryEndsOnTheErrorScreen) {
  files.Put("qvchrdef.tmp", CharacterFile("1", "-1", {{"1", Rows("1")}}));
  // Only drawing is replaced. The std::bad_alloc reaches the run as a RunTimeError with code 7
  // while the position still says drawing. The run keeps a reference to these stages, so they must
  // live until RunDefiner returns.
  static constexpr RecordStages kStarved{
      [](Display&, const RowTable&, int, int) { throw std::bad_alloc(); }, capture_cell,
      write_shape_record};
  Console console(display, sink, keyboard);
  DefinerPlatform platform{files, console, diagnostics.get(), &kStarved};
  ASSERT_EQ(RunDefiner(platform), 0);
  ExpectErrorScreen();
  EXPECT_EQ(diagnostics.Text(), "qvdefine: 7 Out of memory while drawing record 1 (character 1)\n");
}

// Text mode fails only at drawing, and a record of empty rows is passed over before that. The
// negative background skips the palette as well.
TEST_F(DefinerRunTest, TextModeWithoutShapesCompletes) {
  files.Put("qvchrdef.tmp", CharacterFile("1", "-5", {{"3", Rows("")}}));
  ASSERT_EQ(Run(ScreenMode::kText), 0);
  EXPECT_EQ(Sprites(), "99\r\n");
}

// Failures on the real file services, through the forwarding wrapper: the error screen
// leaves the directory as the run found it but for the sprite files, which it deletes
// unless the system refuses.
TEST(DefinerRunOnRealFilesTest, FailuresLeaveOnlyWhatTheSystemKept) {
  struct Case {
    const char* what;
    bool character_file;
    FileOp op;
    const char* name;
    std::string cause;
    // The names expected in the directory afterwards, in sorted order.
    std::vector<std::string> left;
  };
  // In the first three cases the old sprite file is deleted, by the run or by the error screen,
  // and no new one takes its place. In the last the system refuses the delete, so the old one
  // stays.
  const std::vector<Case> cases = {
      {"status byte cannot be read",
       true,
       FileOp::kReadAt,
       "qvcon.qv_",
       "57 Device I/O error while reading the status byte of qvcon.qv_",
       {"qvchrdef.tmp", "qvcon.qv_"}},
      {"character file cannot be read",
       true,
       FileOp::kRead,
       "qvchrdef.tmp",
       "57 Device I/O error while reading the size code from qvchrdef.tmp",
       {"qvchrdef.tmp", "qvcon.qv_"}},
      {"new sprite file cannot be renamed",
       true,
       FileOp::kRename,
       "qvsprdef.tmp",
       "57 Device I/O error while finishing qvsprdef.tmp",
       {"qvchrdef.tmp", "qvcon.qv_"}},
      {"old sprite file not deleted",
       false,
       FileOp::kDelete,
       "qvsprdef.tmp",
       "53 File not found while opening qvchrdef.tmp",
       {"qvcon.qv_", "qvsprdef.tmp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir kit;
    WriteFile(kit / "qvcon.qv_", Marker('V'));
    if (c.character_file) {
      WriteFile(kit / "qvchrdef.tmp", CharacterFile("1", "-1", {{"1", Rows("1")}}));
    }
    WriteFile(kit / "qvsprdef.tmp", "old");
    // The run opens its files by bare name, so the kit has to be the current directory. Declared
    // after `kit`, this object is destroyed before it.
    CurrentDirectory in_kit(kit.path());
    FaultingFileSystem files(NewSystemPlatform().open_files());
    files.Fail(c.op, c.name, ErrorCode::kDeviceIoError);
    Display display(ScreenMode::kSixteenColour);
    CapturingSink sink;
    CountingKeyboard keyboard;
    StderrFile diagnostics;
    Console console(display, sink, keyboard);
    DefinerPlatform platform{files, console, diagnostics.get()};
    ASSERT_EQ(RunDefiner(platform), 0);
    EXPECT_EQ(sink.Row(1), kErrorScreen[0]);
    EXPECT_EQ(keyboard.waits, 1);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(kit.path()))
      left.push_back(entry.path().filename().string());
    // directory_iterator gives entries in no specified order, so they are sorted before the
    // comparison.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(ReadFile(kit / "qvcon.qv_"), Marker('V'));
    // The refused delete must leave the old bytes as they were, not an emptied file.
    if (!c.character_file) {
      EXPECT_EQ(ReadFile(kit / "qvsprdef.tmp"), "old");
    }
    const std::string said = diagnostics.Text();
    EXPECT_EQ(said.rfind("qvdefine: " + c.cause, 0), 0u) << said;
  }
}

}  // namespace
}  // namespace qv
