// The run-time error that each Windows failure becomes.

#include "common/platform/win32_error.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace qv {
namespace {

// The rows reach every result CodeFor can return, the default included, though not every Windows
// code it lists; a code added there needs its own row to be checked.
TEST(WindowsErrorTest, EachFailureBecomesTheNearestRunTimeError) {
  struct Case {
    DWORD code;
    // Written as a plain number, so a changed value behind an ErrorCode name fails here too.
    int number;
  };
  constexpr Case kCases[] = {
      {ERROR_FILE_NOT_FOUND, 53},
      {ERROR_PATH_NOT_FOUND, 76},
      {ERROR_BAD_NETPATH, 76},
      {ERROR_BAD_NET_NAME, 76},
      {ERROR_NETWORK_UNREACHABLE, 76},
      {ERROR_ACCESS_DENIED, 70},
      {ERROR_SHARING_VIOLATION, 70},
      {ERROR_DISK_FULL, 61},
      {ERROR_HANDLE_DISK_FULL, 61},
      {1295, 61},  // the disk quota exceeded
      {ERROR_TOO_MANY_OPEN_FILES, 67},
      {ERROR_NOT_ENOUGH_MEMORY, 7},
      {ERROR_OUTOFMEMORY, 7},
      {ERROR_NO_SYSTEM_RESOURCES, 7},
      {ERROR_COMMITMENT_LIMIT, 7},
      {ERROR_NOT_READY, 57},
      {ERROR_NO_MEDIA_IN_DRIVE, 57},
      {ERROR_NETNAME_DELETED, 57},
      {ERROR_UNEXP_NET_ERR, 57},
      {ERROR_SEM_TIMEOUT, 57},
      {ERROR_CRC, 57},
      {ERROR_INVALID_NAME, 64},
      {ERROR_FILENAME_EXCED_RANGE, 64},
      {ERROR_INVALID_PARAMETER, 52},
      {ERROR_INVALID_HANDLE, 52},
      // Nothing nearer: the name is there but no usable file.
      {ERROR_ALREADY_EXISTS, 75},
      {ERROR_DIRECTORY, 75},
      {ERROR_NOT_SUPPORTED, 75},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    const RunTimeError error = WindowsError(c.code, "game1.bas");
    EXPECT_EQ(error.number(), c.number);
    // The system's words for the cause follow the name.
    const std::string what = error.what();
    // The expected text is asked of the system again, so the check holds in whatever language
    // Windows answers.
    EXPECT_NE(what.find("game1.bas: " + WindowsErrorText(c.code)), std::string::npos) << what;
  }
}

TEST(WindowsErrorTest, TheSystemsTextHasNoLineEnd) {
  const std::string text = WindowsErrorText(ERROR_FILE_NOT_FOUND);
  // An empty text would pass the next check without proving anything.
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
  // The system has no message for this code, so the text falls back to the number in decimal:
  // "Windows error 805306367".
  EXPECT_EQ(WindowsErrorText(0x2FFFFFFF), "Windows error " + std::to_string(0x2FFFFFFF));
}

}  // namespace
}  // namespace qv
