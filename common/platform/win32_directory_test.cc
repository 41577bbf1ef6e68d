// Which directory entries the Windows file services take for plain files.

#include "common/platform/win32_directory.h"

#include <gtest/gtest.h>

#include "common/platform/win32_handle.h"
#include "common/platform/win32_text.h"
#include "tests/support/current_directory.h"
#include "tests/support/temp_directory.h"

namespace qv {
namespace {

TEST(Win32PlainFileTest, OnlyLinksAndSpecialFilesAmongReparsePointsAreNoFiles) {
  struct Case {
    DWORD attributes;
    DWORD tag;
    bool plain;
  };
  constexpr DWORD kReparse = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE;
  constexpr Case kCases[] = {
      {FILE_ATTRIBUTE_NORMAL, 0, true},
      {FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, 0, true},
      // Files whose data a driver keeps: deduplicated, compressed, in the cloud, archived.
      {kReparse, IO_REPARSE_TAG_DEDUP, true},
      {kReparse, IO_REPARSE_TAG_WOF, true},
      {kReparse, IO_REPARSE_TAG_CLOUD, true},
      {kReparse, IO_REPARSE_TAG_CLOUD_6, true},
      {kReparse, IO_REPARSE_TAG_HSM, true},
      // Names that stand for others.
      {kReparse, IO_REPARSE_TAG_SYMLINK, false},
      {kReparse, IO_REPARSE_TAG_MOUNT_POINT, false},
      {kReparse, 0xA000001D, false},  // a link of the Linux subsystem
      // A socket, and the Linux subsystem's pipe and devices.
      {kReparse, 0x80000023, false},
      {kReparse, 0x80000024, false},
      {kReparse, 0x80000025, false},
      {kReparse, 0x80000026, false},
      // The tag counts only on a reparse point.
      {FILE_ATTRIBUTE_ARCHIVE, IO_REPARSE_TAG_SYMLINK, true},
      {FILE_ATTRIBUTE_DIRECTORY, 0, false},
      {FILE_ATTRIBUTE_DIRECTORY | kReparse, IO_REPARSE_TAG_DEDUP, false},
      {FILE_ATTRIBUTE_DEVICE, 0, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.attributes << " " << c.tag);
    EXPECT_EQ(IsPlainFile(c.attributes, c.tag), c.plain);
  }
}

TEST(Win32DirectoryPrefixTest, EveryFullPathTakesTheLiteralForm) {
  struct Case {
    const wchar_t* path;
    const wchar_t* prefix;
  };
  constexpr Case kCases[] = {
      {L"C:\\kit", L"\\\\?\\C:\\kit\\"},
      {L"C:\\", L"\\\\?\\C:\\"},
      {L"\\\\server\\share\\kit", L"\\\\?\\UNC\\server\\share\\kit\\"},
      {L"\\\\?\\C:\\kit\\", L"\\\\?\\C:\\kit\\"},
      {L"\\\\?\\UNC\\server\\share\\kit", L"\\\\?\\UNC\\server\\share\\kit\\"},
      {L"\\\\?\\Volume{12345678-aaaa-bbbb-cccc-1234567890ab}\\kit",
       L"\\\\?\\Volume{12345678-aaaa-bbbb-cccc-1234567890ab}\\kit\\"},
      {L"\\\\.\\C:\\kit", L"\\\\?\\C:\\kit\\"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(LiteralDirectoryPrefix(c.path), c.prefix);
  }
}

// The listing that a directory telling case apart is searched by when a name misses. (Wine
// matches every name without regard to case itself, so only the search can be shown here.)
TEST(Win32DirectoryTest, FindsTheEntryEqualIgnoringAsciiCaseOnly) {
  testing::TempDir dir;
  testing::CurrentDirectory in_dir(dir.path());
  for (const char* name :
       {"GAME3.BAS", "game3.bas.bak", "xgame3.bas", "CAF\xC3\x89.BAS", "Dat\xC3\xA9.txt"}) {
    ScopedHandle file(CreateFileW(WideFromUtf8(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file.valid()) << name;
  }
  Win32Directory kit;
  EXPECT_EQ(kit.FindIgnoringCase("game3.bas"), "GAME3.BAS");
  EXPECT_EQ(kit.FindIgnoringCase("Game3.Bas"), "GAME3.BAS");
  EXPECT_EQ(kit.FindIgnoringCase("GAME3.BAS.BAK"), "game3.bas.bak");
  EXPECT_EQ(kit.FindIgnoringCase("DAT\xC3\xA9.TXT"), "Dat\xC3\xA9.txt");
  // The entry itself is no other match; letters outside ASCII keep their case.
  EXPECT_EQ(kit.FindIgnoringCase("GAME3.BAS"), std::nullopt);
  EXPECT_EQ(kit.FindIgnoringCase("caf\xC3\xA9.bas"), std::nullopt);
  EXPECT_EQ(kit.FindIgnoringCase("game3"), std::nullopt);
  EXPECT_EQ(kit.FindIgnoringCase("none.bas"), std::nullopt);
  // A name that is there stands for itself, and so does one that is nowhere, for a file to
  // be made.
  EXPECT_EQ(kit.Resolve("GAME3.BAS"), "GAME3.BAS");
  EXPECT_EQ(kit.Resolve("new.bas"), "new.bas");
}

}  // namespace
}  // namespace qv
