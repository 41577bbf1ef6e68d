// The Windows key wait on a pipe and, where the system gives the test one, on a console.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/keyboard.h"
#include "common/win32_handle.h"

namespace qv {
namespace {

using Clock = std::chrono::steady_clock;

class PipeKeyboardTest : public ::testing::Test {
 protected:
  PipeKeyboardTest() {
    HANDLE read, write;
    if (!CreatePipe(&read, &write, nullptr, 0)) ADD_FAILURE() << "CreatePipe";
    reader_.Reset(read);
    writer_.Reset(write);
  }
  void Type(const std::string& keys) {
    DWORD written = 0;
    WriteFile(writer_.get(), keys.data(), static_cast<DWORD>(keys.size()), &written, nullptr);
  }
  DWORD Waiting() {
    DWORD available = 0;
    PeekNamedPipe(reader_.get(), nullptr, 0, nullptr, &available, nullptr);
    return available;
  }
  ScopedHandle reader_, writer_;
};

TEST_F(PipeKeyboardTest, WaitLastsUntilAKeyComesAndLeavesIt) {
  std::thread typist([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    Type("k");
  });
  const auto start = Clock::now();
  NewWin32Keyboard(reader_.get())->WaitForKey();
  typist.join();
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_EQ(Waiting(), 1u);
}

TEST_F(PipeKeyboardTest, ReadKeyTakesOneKey) {
  Type("ab");
  NewWin32Keyboard(reader_.get())->ReadKey();
  EXPECT_EQ(Waiting(), 1u);
}

TEST_F(PipeKeyboardTest, ClosedInputEndsTheWait) {
  writer_.Reset();
  NewWin32Keyboard(reader_.get())->WaitForKey();
  NewWin32Keyboard(reader_.get())->ReadKey();
  SUCCEED();  // neither blocked
}

// A console of the test's own, with a key put into its input as the keyboard would.
TEST(ConsoleKeyboardTest, WaitLeavesTheKeyInTheConsoleInput) {
  if (!AllocConsole())
    GTEST_SKIP() << "no console for this process (error " << GetLastError() << ")";
  ScopedHandle input(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                 nullptr));
  ASSERT_TRUE(input.valid());
  FlushConsoleInputBuffer(input.get());
  INPUT_RECORD events[2] = {};
  events[0].EventType = KEY_EVENT;  // the release of a key pressed before the wait
  events[0].Event.KeyEvent.bKeyDown = FALSE;
  events[0].Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
  events[1].EventType = KEY_EVENT;
  events[1].Event.KeyEvent.bKeyDown = TRUE;
  events[1].Event.KeyEvent.wRepeatCount = 1;
  events[1].Event.KeyEvent.wVirtualKeyCode = 'K';
  events[1].Event.KeyEvent.uChar.UnicodeChar = L'k';
  DWORD written = 0;
  ASSERT_TRUE(WriteConsoleInputW(input.get(), events, 2, &written));
  NewWin32Keyboard(input.get())->WaitForKey();
  INPUT_RECORD left[4];
  DWORD count = 0;
  ASSERT_TRUE(PeekConsoleInputW(input.get(), left, 4, &count));
  ASSERT_EQ(count, 1u);  // the release is gone, the key is there
  EXPECT_TRUE(left[0].Event.KeyEvent.bKeyDown);
  EXPECT_EQ(left[0].Event.KeyEvent.uChar.UnicodeChar, L'k');
  NewWin32Keyboard(input.get())->ReadKey();
  ASSERT_TRUE(GetNumberOfConsoleInputEvents(input.get(), &count));
  EXPECT_EQ(count, 0u);
}

}  // namespace
}  // namespace qv
