// The Windows key wait on a pipe and, where the system gives the test one, on a console.

#include "common/platform/keyboard_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/platform/win32_handle.h"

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

// Timed by the typist itself, so that a loaded machine cannot make the test fail.
TEST_F(PipeKeyboardTest, WaitLastsUntilAKeyComesAndLeavesIt) {
  Clock::time_point typed_at;
  std::thread typist([this, &typed_at] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    typed_at = Clock::now();
    Type("k");
  });
  NewWin32Keyboard(reader_.get())->WaitForKey();
  const auto returned_at = Clock::now();
  typist.join();
  EXPECT_GE(returned_at, typed_at);
  EXPECT_EQ(Waiting(), 1u);
}

TEST_F(PipeKeyboardTest, ReadKeyTakesOneKey) {
  Type("ab");
  NewWin32Keyboard(reader_.get())->ReadKey();
  EXPECT_EQ(Waiting(), 1u);
}

TEST_F(PipeKeyboardTest, ClosedInputEndsTheWait) {
  writer_.Reset();
  const auto start = Clock::now();
  NewWin32Keyboard(reader_.get())->WaitForKey();
  NewWin32Keyboard(reader_.get())->ReadKey();
  // Neither waited for a key that can never come.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

// A console of the test's own, with a key put into its input as the keyboard would.
TEST(ConsoleKeyboardTest, WaitLeavesTheKeyInTheConsoleInput) {
  // The console the process was started on (Wine gives one on a terminal), else a new one.
  auto open_input = [] {
    return ScopedHandle(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                    nullptr));
  };
  ScopedHandle input = open_input();
  if (!input.valid() && AllocConsole()) input = open_input();
  if (!input.valid()) {
    GTEST_SKIP() << "no console for this process (error " << GetLastError() << ")";
  }
  // A terminal's answers to the console's start-up questions come in as input: let them
  // arrive, then start from an empty input.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  FlushConsoleInputBuffer(input.get());
  auto event = [](bool down, wchar_t key) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = static_cast<WORD>(key);
    record.Event.KeyEvent.uChar.UnicodeChar = key;
    return record;
  };
  auto put = [&](INPUT_RECORD record) {
    DWORD written = 0;
    ASSERT_TRUE(WriteConsoleInputW(input.get(), &record, 1, &written));
  };
  auto left = [&] {
    std::vector<INPUT_RECORD> records(8);
    DWORD count = 0;
    PeekConsoleInputW(input.get(), records.data(), 8, &count);
    records.resize(count);
    return records;
  };
  // The release of the key that started the program is no key press: the wait goes on
  // (and takes it away, or it would never block again) until a key comes.
  put(event(false, L'\r'));
  Clock::time_point typed_at;
  std::thread typist([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    typed_at = Clock::now();
    put(event(true, L'k'));
  });
  NewWin32Keyboard(input.get())->WaitForKey();
  const auto returned_at = Clock::now();
  typist.join();
  EXPECT_GE(returned_at, typed_at);
  // The key is still there. (Wine's console on a terminal adds key events of its own once
  // the input has been read, so only the key itself is looked for.)
  auto records = left();
  const auto is_k = [](const INPUT_RECORD& r) {
    return r.EventType == KEY_EVENT && r.Event.KeyEvent.bKeyDown &&
           r.Event.KeyEvent.uChar.UnicodeChar == L'k';
  };
  EXPECT_EQ(std::count_if(records.begin(), records.end(), is_k), 1);
  // With a key press there, the wait returns at once and takes nothing.
  const std::size_t before = records.size();
  NewWin32Keyboard(input.get())->WaitForKey();
  records = left();
  EXPECT_GE(records.size(), before);
  EXPECT_EQ(std::count_if(records.begin(), records.end(), is_k), 1);
  FlushConsoleInputBuffer(input.get());
}

}  // namespace
}  // namespace qv
