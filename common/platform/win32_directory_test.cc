// Which directory entries the Windows file services take for plain files.

#include "common/platform/win32_directory.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qv
