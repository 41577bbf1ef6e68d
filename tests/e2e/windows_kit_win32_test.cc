// qvverify.exe and qvdefine.exe run for real in temporary kit directories, as a console
// starts them, and compared with what the native programs make of the same input.

#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/platform/win32_error.h"
#include "common/platform/win32_handle.h"
#include "common/platform/win32_text.h"
#include "tests/e2e/program_runner.h"
#include "tests/support/definer_screens.h"
#include "tests/support/stb_png_reader.h"
#include "verifier/distribution_manifest.h"

namespace qv::e2e {
namespace {

// Whether a temporary sprite file is in `dir`.
bool HasTemporary(const std::string& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(WideFromUtf8(dir))) {
    if (entry.path().filename().wstring().rfind(L"qvsprdef.tmp.", 0) == 0) return true;
  }
  return false;
}

// The manifest's file names, as the Windows verifier has them.
std::vector<std::string> ManifestNames() {
  std::vector<std::string> names;
  DistributionManifest manifest;
  for (auto e = manifest.Next(); e.name != kEndEntryName; e = manifest.Next()) {
    names.push_back(e.name);
  }
  return names;
}

DWORD Attributes(const std::string& path) { return GetFileAttributesW(WideFromUtf8(path).c_str()); }

bool ReadOnly(const std::string& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// The system's own attrib command on `name` in `dir`: its line starts with the attribute
// letters, R among them for a read-only file.
bool AttribShowsReadOnly(const std::string& dir, const std::string& name) {
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  RunOptions options;
  options.args = {name};
  const RunResult r = RunProgram(Utf8FromWide(system) + "\\attrib.exe", dir, options);
  EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
  const std::string letters =
      r.out.substr(0, r.out.find(':') == std::string::npos ? r.out.size() : r.out.find(':') - 1);
  EXPECT_NE(r.out.find(name), std::string::npos) << r.out;
  return letters.find('R') != std::string::npos;
}

// A junction (mount point) at `link` to directory `target`, made through the reparse API
// as `mklink /J` does. False when the system refuses.
bool MakeJunction(const std::string& link, const std::string& target) {
  if (!CreateDirectoryW(WideFromUtf8(link).c_str(), nullptr)) return false;
  ScopedHandle handle(
      CreateFileW(WideFromUtf8(link).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle.valid()) return false;
  std::wstring substitute = L"\\??\\" + WideFromUtf8(target);
  for (wchar_t& c : substitute) c = c == L'/' ? L'\\' : c;
  const auto bytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  // REPARSE_DATA_BUFFER's mount point form: the substitute name, then an empty print name.
  std::vector<char> buffer(8 + 8 + bytes + 2 * sizeof(wchar_t), 0);
  auto put16 = [&](std::size_t at, WORD value) { std::memcpy(&buffer[at], &value, 2); };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(&buffer[0], &tag, 4);
  put16(4, static_cast<WORD>(buffer.size() - 8));
  put16(8, 0);                                            // substitute name offset
  put16(10, bytes);                                       // substitute name length
  put16(12, static_cast<WORD>(bytes + sizeof(wchar_t)));  // print name offset
  put16(14, 0);                                           // print name length
  std::memcpy(&buffer[16], substitute.data(), bytes);
  DWORD returned = 0;
  return DeviceIoControl(handle.get(), FSCTL_SET_REPARSE_POINT, buffer.data(),
                         static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr) != 0;
}

class WindowsKitTest : public ::testing::Test {
 protected:
  WindowsKitTest() { AssembleKit(kit.path()); }

  RunResult Verify() { return RunProgram(VerifierBinary(), kit.path(), Display()); }
  RunResult Define(const std::string& character_file, const std::string& mode = "12") {
    WriteFile(kit / "qvchrdef.tmp", character_file);
    RunOptions options = Display();
    options.env.push_back("QV_SCREEN_MODE=" + mode);
    return RunProgram(DefinerBinary(), kit.path(), options);
  }
  RunOptions Display() const {
    RunOptions options;
    options.env = {"QV_DISPLAY=none", "QV_SNAPSHOT=" + shots / "screen"};
    return options;
  }

  // Row `r` of the snapshot text, trailing blanks dropped.
  std::string Row(int r) const {
    std::istringstream text(ReadFile(shots / "screen.txt"));
    std::string row;
    for (int i = 0; i < r; ++i) std::getline(text, row);
    return row.substr(0, row.find_last_not_of(' ') + 1);
  }
  char Status() const { return ReadFile(kit / "qvcon.qv_").at(1344); }

  TempDir kit, shots;
};

TEST_F(WindowsKitTest, DemonstrationKitVerifiesAndTheSystemSeesItReadOnly) {
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    const RunResult r = Verify();
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Row(18), "            FILES OK.   VERIFICATION COMPLETE");
    EXPECT_EQ(Status(), 'V');
    for (const auto& name : ManifestNames()) {
      EXPECT_EQ(ReadOnly(kit / name), name != "qvcon.qv_") << name;
    }
  }
  // As Windows' own tool reports it; the marker had its attribute taken off to be written.
  EXPECT_TRUE(AttribShowsReadOnly(kit.path(), "lesson1.bas"));
  EXPECT_TRUE(AttribShowsReadOnly(kit.path(), "qvverify.exe"));
  EXPECT_FALSE(AttribShowsReadOnly(kit.path(), "qvcon.qv_"));
}

TEST_F(WindowsKitTest, MarkerMadeReadOnlyIsClearedAndWritten) {
  SetFileAttributesW(WideFromUtf8(kit / "qvcon.qv_").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(Verify().exit_status, 0);
  EXPECT_EQ(Status(), 'V');
  EXPECT_FALSE(ReadOnly(kit / "qvcon.qv_"));
}

TEST_F(WindowsKitTest, NamesInOtherCasesAreTheSameFiles) {
  ASSERT_TRUE(MoveFileW(WideFromUtf8(kit / "readme.txt").c_str(),
                        WideFromUtf8(kit / "README.TXT").c_str()));
  ASSERT_TRUE(MoveFileW(WideFromUtf8(kit / "qvdefine.exe").c_str(),
                        WideFromUtf8(kit / "QVDefine.EXE").c_str()));
  const RunResult r = Verify();
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Status(), 'V');
  EXPECT_TRUE(ReadOnly(kit / "README.TXT"));
  EXPECT_TRUE(ReadOnly(kit / "QVDefine.EXE"));
}

TEST_F(WindowsKitTest, DirectoryUnderAManifestNameCountsAsMissing) {
  DeleteFileW(WideFromUtf8(kit / "game2.bas").c_str());
  ASSERT_TRUE(CreateDirectoryW(WideFromUtf8(kit / "game2.bas").c_str(), nullptr));
  const RunResult r = Verify();
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(Row(8), "neccessary Quorva files.");
  EXPECT_EQ(Status(), 'n');
  EXPECT_EQ(r.err.rfind("qvverify: game2.bas: not a regular file", 0), 0u) << r.err;
}

TEST_F(WindowsKitTest, JunctionUnderAManifestNameIsNeverFollowed) {
  TempDir outside;
  WriteFile(outside / "qvmenu", std::string(61342, 'm'));
  DeleteFileW(WideFromUtf8(kit / "qvmenu").c_str());
  if (!MakeJunction(kit / "qvmenu", outside.path())) {
    // Wine (8.0) makes no reparse points at all.
    GTEST_SKIP() << "this system makes no junctions (error " << GetLastError() << ")";
  }
  const RunResult r = Verify();
  EXPECT_EQ(Status(), 'n');
  EXPECT_EQ(r.err.rfind("qvverify: qvmenu: not a regular file", 0), 0u) << r.err;
  EXPECT_FALSE(ReadOnly(outside / "qvmenu"));  // nothing reached through the junction
}

std::vector<std::string> ReferenceCases() {
  std::vector<std::string> cases;
  std::istringstream list(QV_REFERENCE_CASES);
  for (std::string c; std::getline(list, c, ',');) cases.push_back(c);
  return cases;
}

// The same character file in the same mode gives the same bytes, the same screen and the
// same pixels as the native program: the engine's files do not depend on the system.
TEST_F(WindowsKitTest, SpriteFilesAndSnapshotsAreThoseOfTheNativeProgram) {
  ASSERT_EQ(Verify().exit_status, 0);
  for (const std::string& c : ReferenceCases()) {
    SCOPED_TRACE(c);
    const std::string size = c.substr(0, c.find('-')), mode = c.substr(c.find('-') + 1);
    const std::string reference = std::string(QV_REFERENCE_DIR) + "/" + c;
    const RunResult r =
        Define(ReadFile(std::string(QV_SAMPLES_DIR) + "/shapes_" + size + ".chr"), mode);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(Exists(kit / "qvsprdef.tmp"), Exists(reference + "/qvsprdef.tmp"));
    if (Exists(reference + "/qvsprdef.tmp")) {
      EXPECT_TRUE(ReadFile(kit / "qvsprdef.tmp") == ReadFile(reference + "/qvsprdef.tmp"));
    } else {
      EXPECT_EQ(Row(1), testing::kDefinerErrorScreen[0]);
    }
    EXPECT_EQ(ReadFile(shots / "screen.txt"), ReadFile(reference + "/screen.txt"));
    EXPECT_TRUE(testing::ReadPngPicture(shots / "screen.png") ==
                testing::ReadPngPicture(reference + "/screen.png"));
    EXPECT_FALSE(HasTemporary(kit.path()));
  }
}

// qvsprites.exe draws the native sprite files' plain grids with the native program's pixels
// and imports them to the native program's bytes; and what it imports, qvdefine.exe turns
// back into the native sprite file.
TEST_F(WindowsKitTest, GridsAndImportsAreThoseOfTheNativeQvsprites) {
  ASSERT_EQ(Verify().exit_status, 0);
  for (const std::string& c : ReferenceCases()) {
    const std::string size = c.substr(0, c.find('-')), mode = c.substr(c.find('-') + 1);
    const std::string reference = std::string(QV_REFERENCE_DIR) + "/" + c;
    if (!Exists(reference + "/qvsprdef.tmp")) continue;
    SCOPED_TRACE(c);
    RunOptions options;
    options.args = {"--grid",  "--mode",       mode,     "--columns",
                    "3",       "--background", "787458", reference + "/qvsprdef.tmp",
                    "grid.png"};
    RunResult r = RunProgram(QV_SPRITES_BIN, kit.path(), options);
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_TRUE(testing::ReadPngPicture(kit / "grid.png") ==
                testing::ReadPngPicture(reference + "/grid.png"));
    // The demonstration's large shape is character 10, its small ones 1 to 6.
    options.args = {"import",
                    "--mode",
                    mode,
                    "--cell",
                    size,
                    "--first",
                    size == "large" ? "10" : "1",
                    "--background",
                    "787458",
                    reference + "/grid.png",
                    "import.chr"};
    r = RunProgram(QV_SPRITES_BIN, kit.path(), options);
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string imported = ReadFile(kit / "import.chr");
    EXPECT_TRUE(imported == ReadFile(reference + "/import.chr"));
    // Its own grid imports alike.
    options.args[options.args.size() - 2] = "grid.png";
    options.args.back() = "own.chr";
    EXPECT_EQ(RunProgram(QV_SPRITES_BIN, kit.path(), options).exit_status, 0);
    EXPECT_TRUE(ReadFile(kit / "own.chr") == imported);
    r = Define(imported, mode);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_TRUE(ReadFile(kit / "qvsprdef.tmp") == ReadFile(reference + "/qvsprdef.tmp"));
  }
}

// Renames `from` to `to`, both UTF-8, through the wide API (the test's own file helpers
// take ANSI names).
void Rename(const std::string& from, const std::string& to) {
  ASSERT_TRUE(MoveFileW(WideFromUtf8(from).c_str(), WideFromUtf8(to).c_str()))
      << from << " -> " << to << ": error " << GetLastError();
}

// The names in `dir`, in UTF-8, sorted.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(WideFromUtf8(dir))) {
    names.push_back(Utf8FromWide(entry.path().filename().wstring()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Names that the ANSI code page cannot spell (no single one has Greek and Chinese): each
// of qvsprites.exe's modes finds its input, writes its output and tells a failure by the
// very names given, and what it writes is what it writes under a plain name.
TEST_F(WindowsKitTest, QvspritesTakesNamesInEveryScript) {
  const std::string reference = std::string(QV_REFERENCE_DIR) + "/small-12";
  ASSERT_TRUE(Exists(reference + "/qvsprdef.tmp"));
  struct Case {
    const char* what;
    std::string stem;
  };
  for (const Case& c : {
           Case{"Latin accents", "Spr\xc3\xafte \xc3\x9c\xc3\xa9"},
           Case{"Greek", "\xce\xa9 \xce\xbb\xce\xad\xce\xbe\xce\xb7"},
           Case{"Chinese and Japanese", "\xe7\xb2\xbe\xe7\x81\xb5 \xe3\x82\xb9"},
           Case{"all at once",
                "gr\xc3\xaf"
                "d \xce\xa9 \xe4\xb8\xad"},
       }) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string sprites = c.stem + ".tmp", sheet = c.stem + " sheet.png",
                      grid = c.stem + " grid.png", imported = c.stem + ".chr";
    WriteFile(dir / "sprites.tmp", ReadFile(reference + "/qvsprdef.tmp"));
    Rename(dir / "sprites.tmp", dir / sprites);

    RunOptions options;
    options.args = {"--mode", "12", sprites, sheet};
    RunResult r = RunProgram(QV_SPRITES_BIN, dir.path(), options);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    options.args = {"--grid",       "--mode", "12",    "--columns", "3",
                    "--background", "787458", sprites, grid};
    r = RunProgram(QV_SPRITES_BIN, dir.path(), options);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    options.args = {"import", "--mode",       "12",     "--cell", "small", "--first",
                    "1",      "--background", "787458", grid,     imported};
    r = RunProgram(QV_SPRITES_BIN, dir.path(), options);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    std::vector<std::string> want = {sprites, sheet, grid, imported};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Names(dir.path()), want);

    // A name that is not there is told as given, in UTF-8 on a pipe.
    options.args = {"--mode", "12", c.stem + " gone.tmp", sheet};
    r = RunProgram(QV_SPRITES_BIN, dir.path(), options);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.err.find("qvsprites: " + c.stem + " gone.tmp: "), std::string::npos) << r.err;
    options.args = {"import", "--mode", "12", c.stem + " gone.png", imported};
    r = RunProgram(QV_SPRITES_BIN, dir.path(), options);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.err.find("qvsprites: " + c.stem + " gone.png: "), std::string::npos) << r.err;

    Rename(dir / grid, dir / "grid.png");
    Rename(dir / imported, dir / "import.chr");
    Rename(dir / sheet, dir / "sheet.png");
    EXPECT_TRUE(testing::ReadPngPicture(dir / "grid.png") ==
                testing::ReadPngPicture(reference + "/grid.png"));
    EXPECT_TRUE(ReadFile(dir / "import.chr") == ReadFile(reference + "/import.chr"));
    EXPECT_GT(testing::ReadPngPicture(dir / "sheet.png").width, 0);
  }
}

TEST_F(WindowsKitTest, SpriteFileIsReplacedWhole) {
  ASSERT_EQ(Verify().exit_status, 0);
  WriteFile(kit / "qvsprdef.tmp", "left by the last game");
  EXPECT_EQ(Define("1\r\n-1\r\n99\r\n").exit_status, 0);
  EXPECT_EQ(ReadFile(kit / "qvsprdef.tmp"), "99\r\n");
  EXPECT_FALSE(HasTemporary(kit.path()));
}

// As on Linux: the sprite file is the definer's own, made afresh by every run, and the
// engine reads whatever is there after the run; a read-only one left from before (a kit
// copied from read-only media) is replaced, and removed on the error screen, as any other.
TEST_F(WindowsKitTest, ReadOnlySpriteFileIsReplacedAndRemovedAsAnyOther) {
  ASSERT_EQ(Verify().exit_status, 0);
  const std::wstring sprites = WideFromUtf8(kit / "qvsprdef.tmp");
  WriteFile(kit / "qvsprdef.tmp", "left by the last game");
  ASSERT_TRUE(SetFileAttributesW(sprites.c_str(), FILE_ATTRIBUTE_READONLY));
  RunResult r = Define("1\r\n-1\r\n99\r\n");
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(kit / "qvsprdef.tmp"), "99\r\n");
  EXPECT_FALSE(ReadOnly(kit / "qvsprdef.tmp"));
  EXPECT_FALSE(HasTemporary(kit.path()));

  ASSERT_TRUE(SetFileAttributesW(sprites.c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(DeleteFileW(WideFromUtf8(kit / "qvchrdef.tmp").c_str()));
  r = RunProgram(DefinerBinary(), kit.path(), Display());
  EXPECT_EQ(Row(1), testing::kDefinerErrorScreen[0]);
  EXPECT_EQ(r.err.rfind("qvdefine: 53 File not found", 0), 0u) << r.err;
  EXPECT_FALSE(Exists(kit / "qvsprdef.tmp"));
}

TEST_F(WindowsKitTest, SpriteFileHeldByAnotherProgramIsAClearErrorAndNothingPartial) {
  ASSERT_EQ(Verify().exit_status, 0);
  WriteFile(kit / "qvsprdef.tmp", "the engine still reads this");
  // Another program that has it open and lets others read it, not remove or replace it.
  ScopedHandle held(CreateFileW(WideFromUtf8(kit / "qvsprdef.tmp").c_str(), GENERIC_READ,
                                FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held.valid());
  const RunResult r = Define("1\r\n-1\r\n99\r\n");
  held.Reset();
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(Row(1), testing::kDefinerErrorScreen[0]);
  EXPECT_EQ(r.err.rfind("qvdefine: 70 Permission denied", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("qvsprdef.tmp"), std::string::npos) << r.err;
  // The file the system kept is told as no output of this run, for an engine reading it.
  EXPECT_TRUE(
      r.err.ends_with("; qvsprdef.tmp could not be deleted (70 Permission denied: "
                      "qvsprdef.tmp: " +
                      WindowsErrorText(ERROR_SHARING_VIOLATION) +
                      ") and is left here: the run failed, so it is no output of this "
                      "run\n"))
      << r.err;
  EXPECT_EQ(ReadFile(kit / "qvsprdef.tmp"), "the engine still reads this");
  EXPECT_FALSE(HasTemporary(kit.path()));
}

// A kit file that another program holds open, sharing nothing: the verifier's line and the
// audit both name the system's cause after the number, which alone says only 70.
TEST_F(WindowsKitTest, KitFileHeldByAnotherProgramIsToldByTheSystemsCause) {
  const std::string sharing = WindowsErrorText(ERROR_SHARING_VIOLATION);
  ScopedHandle held(CreateFileW(WideFromUtf8(kit / "game3.bas").c_str(), GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held.valid());
  RunResult r = Verify();
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_NE(r.err.find("qvverify: game3.bas: could not be opened (70 Permission denied: " +
                       sharing + ")\n"),
            std::string::npos)
      << r.err;
  RunOptions options;
  options.args = {"--audit"};
  r = RunProgram(VerifierBinary(), kit.path(), options);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.out.find("game3.bas: unreadable: expected a file of "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(", found one that cannot be read (70 Permission denied: game3.bas: " +
                       sharing + ")\n"),
            std::string::npos)
      << r.out;
}

// Run in a directory without the kit (double-clicked from another folder, say), the line
// names that directory as Windows writes it, with every character of its name.
TEST_F(WindowsKitTest, DirectoryWithoutTheKitIsNamed) {
  const std::string elsewhere = shots / "Bureau \xce\xa9 \xe4\xb8\xad";
  ASSERT_TRUE(CreateDirectoryW(WideFromUtf8(elsewhere).c_str(), nullptr));
  const RunResult r = RunProgram(VerifierBinary(), elsewhere, Env("QV_DISPLAY=none"));
  EXPECT_EQ(r.exit_status, 0);
  wchar_t full[MAX_PATH];
  ASSERT_GT(GetFullPathNameW(WideFromUtf8(elsewhere).c_str(), MAX_PATH, full, nullptr), 0u);
  EXPECT_EQ(r.err, "qvverify: this directory (" + Utf8FromWide(full) +
                       ") holds none of the kit's files; a new qvcon.qv_ of 1345 bytes was left "
                       "here, which can be deleted\n");
}

TEST_F(WindowsKitTest, UnverifiedKitIsRefusedAndBadSettingsAreNamed) {
  RunResult r = Define("1\r\n-1\r\n99\r\n");
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(Row(1), "Please run program QVVERIFY.EXE");
  EXPECT_FALSE(Exists(kit / "qvsprdef.tmp"));
  r = RunProgram(VerifierBinary(), kit.path(), Env("QV_DISPLAY=window"));
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_NE(r.err.find("QV_DISPLAY"), std::string::npos) << r.err;
}

TEST_F(WindowsKitTest, SnapshotPathKeepsCharactersTheAnsiCodePageLacks) {
  // Greek and Chinese: no single ANSI code page has both.
  const std::string dir = shots / "\xce\xa9mega \xe4\xb8\xad";
  ASSERT_TRUE(CreateDirectoryW(WideFromUtf8(dir).c_str(), nullptr));
  RunOptions options;
  options.env = {"QV_DISPLAY=none", "QV_SNAPSHOT=" + dir + "/screen"};
  const RunResult r = RunProgram(VerifierBinary(), kit.path(), options);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_NE(Attributes(dir + "/screen.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(Attributes(dir + "/screen.png"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(WindowsKitTest, PlainOutputKeepsItsLineEndsAndTheFatalReportEndsWithStatusOne) {
  RunResult r = RunProgram(VerifierBinary(), kit.path(), Env("QV_DISPLAY=plain"));
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out.find('\r'), std::string::npos);  // binary mode: no CR added
  EXPECT_NE(r.out.find("            QBASIC and press enter\n"), std::string::npos) << r.out;
  // Standard output is a pipe, not a console: the terminal view cannot be set up.
  r = RunProgram(VerifierBinary(), kit.path(), Env("QV_DISPLAY=terminal"));
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.out.rfind("\nIllegal function call in module QVVERIFY at address ", 0), 0u) << r.out;
  EXPECT_NE(Status(), 'n');
}

// One rule for the text every program writes on Windows: lines end with LF alone, the same
// bytes as on Linux, on standard output and standard error alike, whatever is redirected.
TEST_F(WindowsKitTest, EveryProgramEndsItsLinesWithLfAlone) {
  struct Case {
    const char* what;
    std::string binary;
    std::vector<std::string> args;
    bool on_standard_error;
  };
  // The definer past its gate, with no character file: the error screen's cause.
  ASSERT_EQ(Verify().exit_status, 0);
  for (const Case& c : {
           Case{"qvdefine's cause", DefinerBinary(), {}, true},
           Case{"qvverify's report", VerifierBinary(), {}, true},
           Case{"qvverify's audit", VerifierBinary(), {"--audit"}, false},
           Case{"qvverify's usage", VerifierBinary(), {"--what"}, true},
           Case{"qvsprites' help", QV_SPRITES_BIN, {"--help"}, false},
           Case{"qvsprites' import help", QV_SPRITES_BIN, {"import", "--help"}, false},
           Case{"qvsprites' failure", QV_SPRITES_BIN, {"gone.tmp", "sheet.png"}, true},
           Case{"qvsprites' usage error", QV_SPRITES_BIN, {"--columns"}, true},
       }) {
    SCOPED_TRACE(c.what);
    // A file missing (the verification made it read-only), for a report to tell.
    SetFileAttributesW(WideFromUtf8(kit / "game3.bas").c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(WideFromUtf8(kit / "game3.bas").c_str());
    RunOptions options = Display();
    options.args = c.args;
    const RunResult r = RunProgram(c.binary, kit.path(), options);
    const std::string& text = c.on_standard_error ? r.err : r.out;
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\r'), std::string::npos) << text;
  }
}

// The audit on Windows: the kit of the build carries no digests, so each file is checked by
// its length, and nothing is changed (no read-only mark, no marker write).
TEST_F(WindowsKitTest, TheAuditTellsEachFileAndChangesNothing) {
  RunOptions options;
  options.args = {"--audit"};
  const std::string marker = ReadFile(kit / "qvcon.qv_");
  RunResult r = RunProgram(VerifierBinary(), kit.path(), options);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  std::string want;
  for (const auto& name : ManifestNames()) want += name + ": ok (by length alone)\n";
  EXPECT_EQ(r.out, want);
  for (const auto& name : ManifestNames()) EXPECT_FALSE(ReadOnly(kit / name)) << name;

  WriteFile(kit / "game2.bas", ReadFile(kit / "game2.bas") + "x");
  ASSERT_TRUE(DeleteFileW(WideFromUtf8(kit / "game9.bas").c_str()));
  ASSERT_TRUE(CreateDirectoryW(WideFromUtf8(kit / "game9.bas").c_str(), nullptr));
  ASSERT_TRUE(DeleteFileW(WideFromUtf8(kit / "readme.txt").c_str()));
  options.args = {"--audit", "--json"};
  r = RunProgram(VerifierBinary(), kit.path(), options);
  EXPECT_EQ(r.exit_status, 1) << r.err;
  EXPECT_TRUE(r.out.starts_with("{\"sound\": false, \"files\": [\n")) << r.out;
  for (const std::string& entry : {
           std::string("{\"name\": \"game2.bas\", \"status\": \"wrong length\", "
                       "\"expected_length\": 10254, \"length\": 10255, "
                       "\"expected_sha256\": null, \"sha256\": null}"),
           std::string("{\"name\": \"game9.bas\", \"status\": \"not a regular file\""),
           std::string("{\"name\": \"readme.txt\", \"status\": \"missing\""),
           std::string("{\"name\": \"qvverify.exe\", \"status\": \"ok\""),
       }) {
    EXPECT_NE(r.out.find(entry), std::string::npos) << entry << "\n" << r.out;
  }
  EXPECT_EQ(ReadFile(kit / "qvcon.qv_"), marker);
}

}  // namespace
}  // namespace qv::e2e
