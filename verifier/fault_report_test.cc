/*
 * Checks, word for word, what the fault report prints after a verification walk. Each case builds
 * a small kit in a MemoryFileSystem, and Report plays the walk's part: it goes through the
 * manifest, hands the files before the stop to LookAtTheLinks, has LookAtTheFaults judge the stop
 * and what follows, then calls Write with the marker's outcome and returns the text. The expected
 * strings are whole outputs, so a line too many fails as surely as one too few. The first test
 * varies the files and the cause, the second the marker, the third the directory's name.
 */
#include "verifier/fault_report.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "tests/support/captured_file.h"
#include "tests/support/memory_file_system.h"

namespace qv {
namespace {

using testing::CapturedFile;
using testing::FileOp;
using testing::MemoryFileSystem;

// Three files of the kit and the marker, which the report counts apart.
constexpr char kManifest[] =
    " one.bas     ,     10\n"
    " qvcon.qv_   ,      6\n"
    " two.bas     ,     20\n"
    " three.txt   ,     30\n"
    " end         ,      0\n";

// What a case says of the marker's write, as flags set by name in a braced list; a flag left out
// stays false.
struct Marker {
  bool written = false;
  bool created = false;
  bool removed = false;
  bool refused = false;  // the write failed with 70, naming the marker

  // Only refused sets a failure. A case with neither written nor refused is a write that did not
  // succeed and gave no error, and its expected line has no parentheses after "was not written".
  MarkerWriteOutcome Outcome() const {
    MarkerWriteOutcome outcome;
    outcome.written = written;
    outcome.created = created;
    outcome.removed = removed;
    if (refused) outcome.failure = RunTimeError(ErrorCode::kPermissionDenied, "qvcon.qv_");
    return outcome;
  }
};

// A stopped_at that no entry bears leaves stop empty: each file present is then asked for its
// names, and LookAtTheFaults is not called.
std::string Report(MemoryFileSystem& files, const std::string& stopped_at,
                   const std::optional<WalkFailure>& cause, const Marker& marker,
                   std::string_view directory = "/home/learner/Downloads") {
  DistributionManifest manifest(kManifest);
  std::optional<ManifestEntry> stop;
  FaultReport report;
  // As the walk does, each file it passed before the stop is asked for its names while it
  // is open.
  for (ManifestEntry e = manifest.Next(); e.name != kEndEntryName; e = manifest.Next()) {
    // Set before the next line tests it, so neither the file at the stop nor a later one is asked
    // for its names here.
    if (e.name == stopped_at) stop = e;
    // The test of stop comes first so that a failure injected on a later file is met by the report
    // and not by this Stat or OpenInput, where nothing would catch it. Stat keeps an absent file
    // from being opened, and the opened file lives until the call has returned.
    if (!stop && files.Stat(e.name)) report.LookAtTheLinks(e.name, *files.OpenInput(e.name));
  }
  // The loop has already taken the manifest to its end entry, yet the expected texts name files
  // after the stop: the report must reach them wherever Next stands.
  if (stop) report.LookAtTheFaults(files, manifest, *stop, cause);
  CapturedFile said;
  report.Write(said.get(), marker.Outcome(), directory);
  return said.Text();
}

// The file at the stop is told by what is wrong with it now; if it is sound again, by the failure
// the walk caught; and without one, as changed during the run. Later files are told only by what
// is wrong with them now.
TEST(FaultReportTest, TellsEachFileAtFaultFromTheStopOn) {
  // A marker that was written adds no line of its own where the kit is present, so the expected
  // texts hold only what the looks at the files found.
  const Marker written{.written = true};
  // Made without a detail, so the report has only the number and its text to put in parentheses.
  // The last member names the file that failed, which need not be the file at the stop.
  const WalkFailure open_refused{RunTimeError(ErrorCode::kPermissionDenied), "could not be opened",
                                 "one.bas"};
  // arrange spoils a kit that is sound until then; cause is what the walk caught, or nothing when
  // it stopped without a failure.
  struct Case {
    const char* what;
    std::function<void(MemoryFileSystem&)> arrange;
    std::string stopped_at;
    std::optional<WalkFailure> cause;
    std::string said;
  };
  const Case cases[] = {
      {"sound files, nothing looked at", [](MemoryFileSystem&) {}, "", std::nullopt, ""},
      {"wrong length, later ones too",
       [](MemoryFileSystem& f) {
         // 9 bytes against the 10 of kManifest. With the two changes below, each of the three
         // files has a different fault, and the lines come in the manifest's order.
         f.Put("one.bas", std::string(9, 'k'));
         f.Delete("two.bas");
         f.PutNonRegular("three.txt");
       },
       "one.bas", std::nullopt,
       "qvverify: one.bas: 9 bytes, the manifest gives 10\n"
       "qvverify: two.bas: missing\n"
       "qvverify: three.txt: not a regular file\n"},
      {"files before the stop are not looked at",
       [](MemoryFileSystem& f) {
         // one.bas is missing as well, but it lies before the stop, so the expected text names
         // two.bas alone.
         f.Delete("one.bas");
         f.Put("two.bas", "");
       },
       "two.bas", std::nullopt, "qvverify: two.bas: 0 bytes, the manifest gives 20\n"},
      {"sound now: the walk's own failure", [](MemoryFileSystem&) {}, "one.bas", open_refused,
       "qvverify: one.bas: could not be opened (70 Permission denied)\n"},
      {"the failure on the file before", [](MemoryFileSystem&) {}, "two.bas",
       WalkFailure{RunTimeError(ErrorCode::kFileNotFound),
                   "could not be made read-only: the attribute command did not start", "qvcon.qv_"},
       "qvverify: qvcon.qv_: could not be made read-only: the attribute command did not start "
       "(53 File not found), so two.bas was not tested\n"},
      // The system's cause after the number, the file's name not said twice; where its
      // words are the number's text (Linux' EACCES), they are said once.
      {"held by another program", [](MemoryFileSystem&) {}, "one.bas",
       WalkFailure{RunTimeError(ErrorCode::kPermissionDenied, "one.bas: Sharing violation"),
                   "could not be opened", "one.bas"},
       "qvverify: one.bas: could not be opened (70 Permission denied: Sharing violation)\n"},
      {"the system's words are the text", [](MemoryFileSystem&) {}, "one.bas",
       WalkFailure{RunTimeError(ErrorCode::kPermissionDenied, "one.bas: Permission denied"),
                   "could not be opened", "one.bas"},
       "qvverify: one.bas: could not be opened (70 Permission denied)\n"},
      {"a cause that names another file", [](MemoryFileSystem&) {}, "one.bas",
       WalkFailure{RunTimeError(ErrorCode::kDeviceIoError, "one.bas.part: Input/output error"),
                   "could not be opened", "one.bas"},
       "qvverify: one.bas: could not be opened (57 Device I/O error: one.bas.part: "
       "Input/output error)\n"},
      {"sound now, no failure caught", [](MemoryFileSystem&) {}, "three.txt", std::nullopt,
       "qvverify: three.txt: changed while it was being verified\n"},
      {"cannot be looked at",
       [](MemoryFileSystem& f) { f.Fail(FileOp::kStat, "two.bas", ErrorCode::kDeviceIoError); },
       "one.bas", open_refused,
       "qvverify: one.bas: could not be opened (70 Permission denied)\n"
       "qvverify: two.bas: cannot be looked at (57 Device I/O error: injected: stat two.bas)\n"},
      {"a later file that cannot be read",
       [](MemoryFileSystem& f) {
         // Stat still finds three.txt with its 30 bytes; only an attempt to open it shows the
         // fault, so the report has to try that on later files that look sound.
         f.Delete("two.bas");
         f.Fail(FileOp::kOpenInput, "three.txt", ErrorCode::kPermissionDenied);
       },
       "one.bas", open_refused,
       "qvverify: one.bas: could not be opened (70 Permission denied)\n"
       "qvverify: two.bas: missing\n"
       "qvverify: three.txt: cannot be read (70 Permission denied: injected: open three.txt)\n"},
      {"hard links before the stop",
       [](MemoryFileSystem& f) {
         // The lines on links come before those on faults. The marker's has words of its own, "not
         // made read-only nor written", since it is the file a run writes to.
         f.Mutable("one.bas").links = 2;
         f.Mutable("qvcon.qv_").links = 3;
         f.Mutable("three.txt").links = 2;  // after the stop: not marked anyway
         f.Delete("two.bas");
       },
       "two.bas", std::nullopt,
       "qvverify: one.bas: has 2 names (a hard link): not made read-only, so that nothing "
       "outside the kit changes through it\n"
       "qvverify: qvcon.qv_: has 3 names (a hard link): not made read-only nor written, so "
       "that nothing outside the kit changes through it\n"
       "qvverify: two.bas: missing\n"},
      {"a file that cannot tell its names is said so, and the walk goes on",
       [](MemoryFileSystem& f) { f.Fail(FileOp::kLinks, "one.bas", ErrorCode::kDeviceIoError); },
       "", std::nullopt,
       "qvverify: one.bas: cannot be looked at (57 Device I/O error: injected: links one.bas)\n"},
      {"an absent marker is a fault of its own",
       [](MemoryFileSystem& f) {
         // one.bas is still here, so this counts as a directory with the kit, and the marker gets
         // its line in the manifest's order, between one.bas and two.bas.
         f.Delete("qvcon.qv_");
         f.Delete("two.bas");
         f.Delete("three.txt");
       },
       "one.bas", open_refused,
       "qvverify: one.bas: could not be opened (70 Permission denied)\n"
       "qvverify: qvcon.qv_: missing\n"
       "qvverify: two.bas: missing\n"
       "qvverify: three.txt: missing\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew for each case, as deletions and injected failures would otherwise carry over to
    // the next.
    MemoryFileSystem files;
    // The lengths 10, 6, 20 and 30 are those of kManifest, so the kit is sound before arrange. A
    // size changed in one place must be changed in the other.
    files.Put("one.bas", std::string(10, 'k'));
    files.Put("qvcon.qv_", std::string(6, 'm'));
    files.Put("two.bas", std::string(20, 'k'));
    files.Put("three.txt", std::string(30, 'k'));
    // Has to follow the Put calls, which would restore what it deletes or shortens.
    c.arrange(files);
    EXPECT_EQ(Report(files, c.stopped_at, c.cause, written), c.said);
  }
}

// Where none of the kit is, one line stands for all, and says what of the marker is here.
TEST(FaultReportTest, TellsTheMarkerWriteAndADirectoryWithoutTheKit) {
  // marker_here is what the look at the files finds, marker what the write reported. They are set
  // apart, so a case can have the marker missing at the look and created by the write.
  struct Case {
    const char* what;
    bool kit_here;
    bool marker_here;
    Marker marker;
    std::string said;
  };
  const Case cases[] = {
      {"kit here, write refused",
       true,
       true,
       {.refused = true},
       "qvverify: one.bas: missing\n"
       "qvverify: the status byte of qvcon.qv_ was not written (70 Permission denied: "
       "qvcon.qv_)\n"},
      {"kit here, created, removed again",
       true,
       false,
       {.created = true, .removed = true, .refused = true},
       "qvverify: one.bas: missing\n"
       "qvverify: qvcon.qv_: missing\n"
       "qvverify: the status byte of qvcon.qv_ was not written (70 Permission denied: "
       "qvcon.qv_); the qvcon.qv_ this run created was removed again\n"},
      {"kit here, created, left",
       true,
       false,
       {.created = true},
       "qvverify: one.bas: missing\n"
       "qvverify: qvcon.qv_: missing\n"
       "qvverify: the status byte of qvcon.qv_ was not written; the qvcon.qv_ this run created "
       "is left here, in /home/learner/Downloads, which can be deleted\n"},
      {"no kit, new marker written",
       false,
       false,
       {.written = true, .created = true},
       "qvverify: this directory (/home/learner/Downloads) holds none of the kit's files; a "
       "new qvcon.qv_ of 1345 bytes was left here, which can be deleted\n"},
      {"no kit, an earlier run's marker",
       false,
       true,
       {.written = true},
       "qvverify: this directory (/home/learner/Downloads) holds none of the kit's files but a "
       "qvcon.qv_, which can be deleted\n"},
      {"no kit, write refused",
       false,
       false,
       {.refused = true},
       "qvverify: this directory (/home/learner/Downloads) holds none of the kit's files\n"
       "qvverify: the status byte of qvcon.qv_ was not written (70 Permission denied: "
       "qvcon.qv_)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    if (c.marker_here) files.Put("qvcon.qv_", std::string(6, 'm'));
    // one.bas is never put here, so each text for a present kit begins with its line. Two of the
    // three files are enough for the kit to count as present; the marker alone is not.
    if (c.kit_here) {
      files.Put("two.bas", std::string(20, 'k'));
      files.Put("three.txt", std::string(30, 'k'));
    }
    EXPECT_EQ(Report(files, "one.bas", std::nullopt, c.marker), c.said);
  }
}

// The directory is named as it is, but for bytes that would work on the terminal; a name
// that could not be had leaves the line as it would be without it.
TEST(FaultReportTest, NamesTheDirectoryItMeansAndNoEscapeOfIt) {
  struct Case {
    const char* what;
    std::string directory;
    std::string said;
  };
  // Written and created in a directory without the kit: the outcome whose single line names the
  // directory.
  const Marker created{.written = true, .created = true};
  for (const Case& c : {
           // The literal is split after \xa9 because the "a" that follows is a hexadecimal digit
           // and would be read into the escape. Bytes from 0x80 up and backslashes pass unchanged,
           // while in the next case 0x1b, 0x07, 0x7f and the newline each come out as a backslash,
           // an x and two digits.
           Case{"Windows, other scripts",
                "C:\\Users\\L\xc3\xa9"
                "a\\\xce\xa9 (x86)",
                "qvverify: this directory (C:\\Users\\L\xc3\xa9"
                "a\\\xce\xa9 (x86)) holds none of "
                "the kit's files; a new qvcon.qv_ of 1345 bytes was left here, which can be "
                "deleted\n"},
           Case{"escapes in the name", "/tmp/\x1b]0;owned\x07\x7f\n",
                "qvverify: this directory (/tmp/\\x1b]0;owned\\x07\\x7f\\x0a) holds none of the "
                "kit's files; a new qvcon.qv_ of 1345 bytes was left here, which can be "
                "deleted\n"},
           Case{"unknown", "",
                "qvverify: this directory holds none of the kit's files; a new qvcon.qv_ of 1345 "
                "bytes was left here, which can be deleted\n"},
       }) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    EXPECT_EQ(Report(files, "one.bas", std::nullopt, created, c.directory), c.said);
  }
}

}  // namespace
}  // namespace qv
