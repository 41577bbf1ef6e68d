// The real Windows file services and attribute command, in a temporary directory.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "common/platform/command_interpreter.h"
#include "common/platform/file_system.h"
#include "common/platform/win32_handle.h"
#include "common/platform/win32_text.h"
#include "common/runtime/run_time_error.h"
#include "tests/support/current_directory.h"
#include "tests/support/real_files.h"
#include "tests/support/temp_directory.h"

namespace qv {
namespace {

using testing::ReadFile;
using testing::WriteFile;

// Exercises the file services from NewFileSystem and the command from NewAttribCommand on real
// Windows files. The fixture makes a temporary directory current, so the services are given bare
// names, while the tests prepare and inspect the same files by full path with direct Win32 calls.
// Failures arrive as RunTimeError; ErrorOf reduces them to a number, and tests that also check the
// message catch them directly. Other programs are simulated by handles held open with chosen
// sharing modes or locks, so when each handle is closed is part of what a test checks.
DWORD Attributes(const std::string& path) { return GetFileAttributesW(WideFromUtf8(path).c_str()); }

// The names in `dir` that begin with "qvsprdef.tmp.", in order.
std::vector<std::string> Temporaries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(WideFromUtf8(dir))) {
    const std::string name = Utf8FromWide(entry.path().filename().wstring());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The final dot keeps qvsprdef.tmp itself out of the list.
    if (name.rfind("qvsprdef.tmp.", 0) == 0) names.push_back(name);
  }
  // directory_iterator promises no order, but callers compare the result with a sorted list and
  // pass it to std::set_difference, which needs sorted ranges.
  std::sort(names.begin(), names.end());
  return names;
}

class Win32FilesTest : public ::testing::Test {
 protected:
  Win32FilesTest() : in_dir_(dir_.path()), files_(NewFileSystem()) {}

  // The run-time error number that `operation` throws, 0 when it throws none.
  template <typename Operation>
  static int ErrorOf(Operation operation) {
    // Only RunTimeError is turned into a number; any other exception leaves this function and
    // fails the test.
    try {
      operation();
    } catch (const RunTimeError& e) {
      return e.number();
    }
    return 0;
  }

  // The order of these members matters: in_dir_ needs the path of dir_, and dir_ is destroyed
  // last, since Windows will not remove a directory that is still a process's current one.
  testing::TempDir dir_;
  testing::CurrentDirectory in_dir_;
  std::unique_ptr<FileSystem> files_;
};

TEST_F(Win32FilesTest, NamesThatLeadElsewhereOrAreDevicesFailWith64) {
  // This file exists so that 64 cannot be mistaken for a missing file: Win32 drops a trailing dot,
  // for instance, so "plain.txt." would otherwise open it.
  WriteFile(dir_ / "plain.txt", "x");
  // Devices in any case, with an extension or trailing blanks; then names that lead elsewhere.
  constexpr const char* kDevices[] = {"CON",       "nul",      "Nul.txt", "aux.bas", "PRN",
                                      "com1",      "LPT9.txt", "con ",    "CONIN$",  "conout$.txt",
                                      "Com9 .bas", "nul..txt", "aux ",    "prn."};
  constexpr const char* kElsewhere[] = {
      "C:plain.txt",      "c:\\plain.txt", "sub\\plain.txt", "sub/plain.txt", "..", ".", "",
      "plain.txt:stream", "plain.txt.",    "pl*n.txt",       "lpt1:"};
  std::vector<const char*> names(std::begin(kDevices), std::end(kDevices));
  names.insert(names.end(), std::begin(kElsewhere), std::end(kElsewhere));
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ErrorOf([&] { files_->OpenInput(name); }), 64);
    EXPECT_EQ(ErrorOf([&] { files_->CreateReplacement(name); }), 64);
    // With true the file may be created, and even then the name must be refused.
    EXPECT_EQ(ErrorOf([&] { files_->OpenRandom(name, true); }), 64);
  }
  // Names that only look like devices are files.
  for (const char* name : {"console.txt", "com10", "lpt0.bas", "nul1"}) {
    SCOPED_TRACE(name);
    // None of these files exists yet, so 0 means each was created. As com10 begins with com1 and
    // nul1 with nul, matching device names by prefix would fail here.
    EXPECT_EQ(ErrorOf([&] { files_->OpenRandom(name, true)->Close(); }), 0);
  }
}

TEST_F(Win32FilesTest, NamesMatchInAnyCaseAndEveryByteStays) {
  // The length is given because the literal holds a NUL: without it the string would end after 11
  // bytes. The CR LF pair, the lone LF and the 0x1A are bytes that text-mode reading could change.
  const std::string bytes("line\r\nend\n\x1a\0\xff", 13);
  WriteFile(dir_ / "ReadMe.TXT", bytes);
  auto in = files_->OpenInput("readme.txt");
  EXPECT_EQ(in->Length(), 13);
  std::string read(64, '?');
  // Read returns the number of bytes it stored, 13 of the 64 offered, and the resize drops the
  // remaining filler.
  read.resize(in->Read(read));
  EXPECT_EQ(read, bytes);
  ASSERT_TRUE(files_->Stat("README.txt"));
  EXPECT_TRUE(files_->Stat("README.txt")->regular);
  EXPECT_EQ(files_->Stat("README.txt")->length, 13);
  // A missing file is an empty result from Stat but error 53 from OpenInput.
  EXPECT_FALSE(files_->Stat("missing.txt"));
  EXPECT_EQ(ErrorOf([&] { files_->OpenInput("missing.txt"); }), 53);
}

TEST_F(Win32FilesTest, DirectoryIsNoFile) {
  ASSERT_TRUE(CreateDirectoryW(WideFromUtf8(dir_ / "game2.bas").c_str(), nullptr));
  // Stat does find a directory and only marks it as not regular; opening it gives 75 and deleting
  // it 70.
  EXPECT_FALSE(files_->Stat("game2.bas")->regular);
  EXPECT_EQ(ErrorOf([&] { files_->OpenInput("game2.bas"); }), 75);
  EXPECT_EQ(ErrorOf([&] { files_->OpenRandom("game2.bas", true); }), 75);
  EXPECT_EQ(ErrorOf([&] { files_->Delete("game2.bas"); }), 70);
}

TEST_F(Win32FilesTest, FileThatRefusesWritingIsOpenedForReadingOnly) {
  WriteFile(dir_ / "qvcon.qv_", "0123456789");
  auto check = [&](const char* cause) {
    auto marker = files_->OpenRandom("qvcon.qv_", true);
    char byte = 0;
    // Positions count from 0, so position 4 of "0123456789" holds '4'. Position 10 is the end of
    // the file, where a read returns 0 bytes and does not throw.
    EXPECT_EQ(marker->ReadAt(4, std::span<char>(&byte, 1)), 1u);
    EXPECT_EQ(byte, '4');
    EXPECT_EQ(marker->ReadAt(10, std::span<char>(&byte, 1)), 0u);
    try {
      marker->WriteAt(4, "x");
      ADD_FAILURE() << "written";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number(), 75);
      EXPECT_NE(e.context().find(cause), std::string::npos) << e.context();
    }
    marker->Close();
  };
  {
    SCOPED_TRACE("held by a program that lets others only read it");
    // Sharing only reading makes Windows refuse a later open that asks for write access. The block
    // closes this handle before the attribute case; otherwise the probe below would fail because
    // of the handle and show nothing about the attribute.
    ScopedHandle held(CreateFileW(WideFromUtf8(dir_ / "qvcon.qv_").c_str(), GENERIC_READ,
                                  FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held.valid());
    check("qvcon.qv_: opened for reading only (");
  }
  SCOPED_TRACE("the read-only attribute");
  SetFileAttributesW(WideFromUtf8(dir_ / "qvcon.qv_").c_str(), FILE_ATTRIBUTE_READONLY);
  // Tries whether the attribute really stops this user from writing. The probe shares reading and
  // writing, so nothing but the attribute should make it fail.
  ScopedHandle probe(CreateFileW(WideFromUtf8(dir_ / "qvcon.qv_").c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                 nullptr));
  if (probe.valid()) {
    probe.Reset();
    SetFileAttributesW(WideFromUtf8(dir_ / "qvcon.qv_").c_str(), FILE_ATTRIBUTE_NORMAL);
    // Wine run as root lets root write what Unix permissions forbid.
    GTEST_SKIP() << "this user may write a read-only file";
  }
  check("qvcon.qv_: opened for reading only (");
  // Windows normally refuses to delete a read-only file, so the attribute is cleared before dir_
  // is cleaned up.
  SetFileAttributesW(WideFromUtf8(dir_ / "qvcon.qv_").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Win32FilesTest, ByteAccessExtendsAndCreates) {
  auto file = files_->OpenRandom("new.bin", true);
  file->WriteAt(5, "ab");
  // The open file tells its names as they are now.
  EXPECT_EQ(file->Links(), 1);
  ASSERT_TRUE(CreateHardLinkW(L"other.bin", L"new.bin", nullptr)) << GetLastError();
  EXPECT_EQ(file->Links(), 2);
  file->Close();
  // Writing two bytes at position 5 of an empty file leaves positions 0 to 4 as zeros, 7 bytes in
  // all. The length is explicit because the expected string begins with NULs.
  EXPECT_EQ(ReadFile(dir_ / "new.bin"), std::string("\0\0\0\0\0ab", 7));
  EXPECT_EQ(ErrorOf([&] { files_->OpenRandom("absent.bin", false); }), 53);
}

TEST_F(Win32FilesTest, PositionsPastFourGigabytes) {
  // A position whose upper 32 bits matter; the file stays sparse on most file systems.
  constexpr std::int64_t kFar = (std::int64_t{1} << 32) + 7;
  auto file = files_->OpenRandom("far.bin", true);
  file->WriteAt(kFar, "xy");
  char bytes[3] = {};
  // Reading from one byte before kFar gives a zero from the gap, then "xy". Had the upper half of
  // the position been lost, the write would have landed at position 7 and the file would be 9
  // bytes long.
  EXPECT_EQ(file->ReadAt(kFar - 1, std::span<char>(bytes, 3)), 3u);
  EXPECT_EQ(std::string(bytes, 3), std::string("\0xy", 3));
  file->Close();
  EXPECT_EQ(files_->Stat("far.bin")->length, kFar + 2);
  EXPECT_EQ(files_->OpenInput("far.bin")->Length(), kFar + 2);
  files_->Delete("far.bin");
}

// A replacement is written under a name of its own and put in place only when complete;
// what a killed run left is removed, a live run's file never.
TEST_F(Win32FilesTest, ReplacementPutsOnlyItsOwnCompleteFileInPlace) {
  WriteFile(dir_ / "qvsprdef.tmp", "old");
  WriteFile(dir_ / "qvsprdef.tmp.0123abcd.new", "killed run");
  WriteFile(dir_ / "qvsprdef.tmp.4567cdef.new", "live run");
  // Stands for a replacement still being written by another process. The handle shares deletion,
  // so the sharing mode alone would not keep the file from being removed; the lock below has to.
  ScopedHandle live(CreateFileW(WideFromUtf8(dir_ / "qvsprdef.tmp.4567cdef.new").c_str(),
                                GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  OVERLAPPED at{};
  // The locked byte lies far beyond the end of the file, which Windows allows, so the lock covers
  // none of the file's contents.
  at.OffsetHigh = 0x7FFFFFFF;
  ASSERT_TRUE(LockFileEx(live.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at));
  // A directory whose name fits the pattern must be left alone too.
  ASSERT_TRUE(CreateDirectoryW(WideFromUtf8(dir_ / "qvsprdef.tmp.89abcdef.new").c_str(), nullptr));
  const std::vector<std::string> kept = {"qvsprdef.tmp.4567cdef.new", "qvsprdef.tmp.89abcdef.new"};

  auto out = files_->CreateReplacement("qvsprdef.tmp");
  std::vector<std::string> own;
  const std::vector<std::string> names = Temporaries(dir_.path());
  // What remains after taking out the two kept names is the new replacement's own file. Had the
  // killed run's file survived, own would hold two names and names four.
  std::set_difference(names.begin(), names.end(), kept.begin(), kept.end(),
                      std::back_inserter(own));
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(names.size(), 3u);
  out->Write("99\r\n");
  EXPECT_EQ(ReadFile(dir_ / "qvsprdef.tmp"), "old");
  out->Close();
  EXPECT_EQ(ReadFile(dir_ / "qvsprdef.tmp"), "99\r\n");
  EXPECT_EQ(Temporaries(dir_.path()), kept);
  live.Reset();

  // Unfinished, it is removed and the file it would replace stays as it was; the live run's
  // lock went with its handle, so its file now counts as left behind.
  auto unfinished = files_->CreateReplacement("qvsprdef.tmp");
  unfinished->Write("1\r\n");
  unfinished.reset();
  EXPECT_EQ(ReadFile(dir_ / "qvsprdef.tmp"), "99\r\n");
  EXPECT_EQ(Temporaries(dir_.path()), std::vector<std::string>({"qvsprdef.tmp.89abcdef.new"}));
  files_->Delete("qvsprdef.tmp");
  EXPECT_EQ(ErrorOf([&] { files_->Delete("qvsprdef.tmp"); }), 53);
}

TEST_F(Win32FilesTest, FileHeldByAnotherProgramIsPermissionDeniedWithTheCause) {
  WriteFile(dir_ / "qvsprdef.tmp", "held");
  // Without FILE_SHARE_DELETE this handle blocks both replacing and deleting the file. Creating
  // and writing the replacement still work, as they use another name, so the error appears only in
  // Close.
  ScopedHandle held(CreateFileW(WideFromUtf8(dir_ / "qvsprdef.tmp").c_str(), GENERIC_READ,
                                FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held.valid());
  auto out = files_->CreateReplacement("qvsprdef.tmp");
  out->Write("new");
  try {
    out->Close();
    ADD_FAILURE() << "the rename replaced a file another program holds";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number(), 70);
    // The message gives the source and target of the rename before the cause. The match starts at
    // ".new" because the part before it varies from run to run.
    EXPECT_NE(e.context().find(".new -> qvsprdef.tmp: "), std::string::npos) << e.context();
  }
  // Destroying the replacement after its failed Close must still remove its temporary file, which
  // the last check confirms.
  out.reset();
  EXPECT_EQ(ErrorOf([&] { files_->Delete("qvsprdef.tmp"); }), 70);
  held.Reset();
  EXPECT_EQ(ReadFile(dir_ / "qvsprdef.tmp"), "held");
  EXPECT_TRUE(Temporaries(dir_.path()).empty());
}

TEST_F(Win32FilesTest, FilesStayOpenForOthersToReadAndWrite) {
  WriteFile(dir_ / "qvchrdef.tmp", "shapes");
  auto in = files_->OpenInput("qvchrdef.tmp");
  // An editor or the engine opens the same file meanwhile.
  ScopedHandle other(CreateFileW(WideFromUtf8(dir_ / "qvchrdef.tmp").c_str(),
                                 GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_TRUE(other.valid()) << GetLastError();
}

class Win32AttribTest : public Win32FilesTest {
 protected:
  Win32AttribTest() : commands_(NewAttribCommand()) {}
  std::unique_ptr<CommandInterpreter> commands_;
};

TEST_F(Win32AttribTest, SetsAndClearsTheReadOnlyAttribute) {
  WriteFile(dir_ / "Lesson1.BAS", "x");
  commands_->Run("attrib +r lesson1.bas");
  EXPECT_NE(Attributes(dir_ / "Lesson1.BAS") & FILE_ATTRIBUTE_READONLY, 0u);
  commands_->Run("ATTRIB -R LESSON1.BAS");
  EXPECT_EQ(Attributes(dir_ / "Lesson1.BAS") & FILE_ATTRIBUTE_READONLY, 0u);
}

TEST_F(Win32AttribTest, OtherAttributesAndTimesStayAsTheyAre) {
  WriteFile(dir_ / "qvmenu", "x");
  const std::wstring path = WideFromUtf8(dir_ / "qvmenu");
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  // Some file systems do not store these bits. The exact comparisons below would then fail for a
  // reason unrelated to the command.
  if (GetFileAttributesW(path.c_str()) != (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE)) {
    GTEST_SKIP() << "this file system keeps no hidden attribute";
  }
  // Taken after the attributes are set, so that a difference can come only from the two commands.
  WIN32_FILE_ATTRIBUTE_DATA before, after;
  ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &before));
  commands_->Run("attrib +r qvmenu");
  // Comparing the whole value, not just one bit, shows that the hidden and archive bits survive.
  EXPECT_EQ(GetFileAttributesW(path.c_str()),
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
  commands_->Run("attrib -r qvmenu");
  EXPECT_EQ(GetFileAttributesW(path.c_str()), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &after));
  EXPECT_EQ(CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime), 0);
}

TEST_F(Win32AttribTest, WhatItCannotDoIsTheCommandsOwnAffair) {
  ASSERT_TRUE(CreateDirectoryW(WideFromUtf8(dir_ / "game2.bas").c_str(), nullptr));
  commands_->Run("attrib +r game2.bas");
  // For a path it cannot read GetFileAttributesW returns a value with every bit set, so 0 here
  // also shows that the directory is still there.
  EXPECT_EQ(Attributes(dir_ / "game2.bas") & FILE_ATTRIBUTE_READONLY, 0u);
  for (const char* line : {"attrib +r missing.bas", "attrib +r CON", "attrib +r ..\\x"}) {
    SCOPED_TRACE(line);
    // Here 0 means that nothing was thrown: a missing file, a device name or a path out of the
    // directory does not become a run-time error.
    EXPECT_EQ(ErrorOf([&] { commands_->Run(line); }), 0);
  }
  // A command line other than attrib is different: this one does raise a run-time error, 53.
  EXPECT_EQ(ErrorOf([&] { commands_->Run("del game2.bas"); }), 53);
}

}  // namespace
}  // namespace qv
