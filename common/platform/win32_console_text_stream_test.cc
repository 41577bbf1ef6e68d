// Standard error's text on a console, and the cutting of UTF-8 between writes.

#include "common/platform/win32_console_text_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "common/platform/win32_handle.h"

namespace qv {
namespace {

TEST(CompleteUtf8LengthTest, KeepsBackOnlyASequenceStillOpen) {
  struct Case {
    std::string bytes;
    std::size_t complete;
  };
  const Case kCases[] = {
      {"", 0},
      {"abc", 3},
      {"caf\xC3", 3},
      {"caf\xC3\xA9", 5},
      {"\xE2\x96", 0},
      {"x\xE2\x96\x88", 4},
      {"x\xF0\x9F\x98", 1},
      {"x\xF0\x9F\x98\x80", 5},
      // Bytes that begin no sequence pass at once; the converter marks them.
      {"x\x80\x80\x80", 4},
      {"x\xFF", 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(CompleteUtf8Length(c.bytes), c.complete);
  }
}

TEST(ConsoleTextStreamTest, NoneForAPipe) {
  HANDLE read = nullptr, write = nullptr;
  ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 0));
  ScopedHandle reader(read), writer(write);
  EXPECT_EQ(Win32ConsoleTextStream::Open(writer.get()), nullptr);
  EXPECT_EQ(Win32ConsoleTextStream::Open(INVALID_HANDLE_VALUE), nullptr);
}

// On a console of the test's own (Wine gives one on a terminal): its code page 437 would
// show UTF-8 bytes as other characters, the stream's text shows as written.
TEST(ConsoleTextStreamTest, AConsoleShowsEveryCharacterWhateverItsCodePage) {
  auto open_output = [] {
    return ScopedHandle(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                    nullptr));
  };
  ScopedHandle out = open_output();
  DWORD mode;
  if ((!out.valid() || !GetConsoleMode(out.get(), &mode)) && AllocConsole()) out = open_output();
  if (!out.valid() || !GetConsoleMode(out.get(), &mode)) {
    GTEST_SKIP() << "no console for this process (error " << GetLastError() << ")";
  }
  const UINT code_page = GetConsoleOutputCP();
  ASSERT_TRUE(SetConsoleOutputCP(437));
  ASSERT_TRUE(SetConsoleCursorPosition(out.get(), COORD{0, 0}));
  {
    auto stream = Win32ConsoleTextStream::Open(out.get());
    ASSERT_NE(stream, nullptr);
    // One character cut between two writes.
    std::fputs("qvdefine: caf\xC3", stream->file());
    Sleep(100);
    std::fputs("\xA9 \xE2\x96\x88 \xCE\xA9 end", stream->file());
  }  // everything shown once it is gone
  const std::wstring expected = L"qvdefine: caf\u00e9 \u2588 \u03a9 end";
  std::wstring shown(expected.size(), L'\0');
  DWORD read = 0;
  ASSERT_TRUE(ReadConsoleOutputCharacterW(out.get(), shown.data(), static_cast<DWORD>(shown.size()),
                                          COORD{0, 0}, &read));
  shown.resize(read);
  SetConsoleOutputCP(code_page);
  EXPECT_TRUE(shown == expected) << "shown differently";
}

}  // namespace
}  // namespace qv
