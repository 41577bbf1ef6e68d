// The terminal view's text drawn through the console's API, read back from the cells of
// the console's screen buffers.

#include "common/platform/win32_console_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/platform/win32_handle.h"

namespace qv {
namespace {

// The screen buffer the console shows now.
ScopedHandle ActiveScreen() {
  return ScopedHandle(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                  nullptr));
}

// `length` cells of `screen` from row `row`, column `column` (from 0): their text, and the
// attributes of the first.
std::wstring TextAt(HANDLE screen, int row, int column, int length) {
  std::wstring text(static_cast<std::size_t>(length), L'?');
  DWORD read = 0;
  ReadConsoleOutputCharacterW(screen, text.data(), static_cast<DWORD>(length),
                              {static_cast<SHORT>(column), static_cast<SHORT>(row)}, &read);
  text.resize(read);
  return text;
}
WORD AttributesAt(HANDLE screen, int row, int column) {
  WORD attributes = 0;
  DWORD read = 0;
  ReadConsoleOutputAttribute(screen, &attributes, 1,
                             {static_cast<SHORT>(column), static_cast<SHORT>(row)}, &read);
  return attributes;
}

// On a console of the test's own (Wine gives one on a terminal).
class ConsoleScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console_ = ActiveScreen();
    DWORD mode;
    if ((!console_.valid() || !GetConsoleMode(console_.get(), &mode)) && AllocConsole()) {
      console_ = ActiveScreen();
    }
    if (!console_.valid() || !GetConsoleMode(console_.get(), &mode)) {
      GTEST_SKIP() << "no console for this process (error " << GetLastError() << ")";
    }
  }

  ScopedHandle console_;
};

// The view's frame lands on a screen buffer of its own at the rows and columns its cursor
// positions name, in its colours, cut at the edge, and none of its escapes shows as text;
// on leaving, the console's own screen is shown again as it was.
TEST_F(ConsoleScreenTest, FrameIsDrawnOnAScreenOfItsOwnAndTheConsolesComesBack) {
  const std::wstring before = L"the learner's own text";
  DWORD written = 0;
  SetConsoleCursorPosition(console_.get(), {0, 0});
  WriteConsoleW(console_.get(), before.data(), static_cast<DWORD>(before.size()), &written,
                nullptr);
  DWORD mode_before = 0;
  ASSERT_TRUE(GetConsoleMode(console_.get(), &mode_before));
  Win32ConsoleScreen screen(console_.get());
  const COORD size = screen.WindowSize();
  ASSERT_GT(size.X, 20);
  ASSERT_GT(size.Y, 6);
  // As the terminal sink writes a frame: the view entered, rows placed, colours set.
  screen.Write("\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[H\x1b[2J");
  screen.Write(
      "\x1b[1;1H\x1b[38;2;255;255;255;48;2;0;0;170m VERIFYING FILES\x1b[0m"
      "\x1b[3;5H\x1b[91mcaf\xc3\xa9 \xe2\x96\x80\x1b[0m"
      "\x1b[5;" +
      std::to_string(size.X - 2) + "Hcut off here\x1b[6;1H\x1b[38;5;10mgreen\x1b[0m\x1b[K");
  ScopedHandle shown = ActiveScreen();
  ASSERT_TRUE(shown.valid());
  // Drawn without asking the console for escape processing, which older ones refuse.
  DWORD mode_in_view = 0;
  ASSERT_TRUE(GetConsoleMode(shown.get(), &mode_in_view));
  EXPECT_EQ(mode_in_view & ENABLE_VIRTUAL_TERMINAL_PROCESSING, 0u);
  DWORD mode_now = 0;
  ASSERT_TRUE(GetConsoleMode(console_.get(), &mode_now));
  EXPECT_EQ(mode_now, mode_before);
  EXPECT_EQ(TextAt(shown.get(), 0, 0, 16), L" VERIFYING FILES");
  EXPECT_EQ(AttributesAt(shown.get(), 0, 1), 0x1F);  // white on blue
  EXPECT_EQ(TextAt(shown.get(), 2, 4, 6), L"caf\u00e9 \u2580");
  EXPECT_EQ(AttributesAt(shown.get(), 2, 4) & 0x0F, 0x0C);  // bright red
  EXPECT_EQ(TextAt(shown.get(), 4, size.X - 3, 3), L"cut");
  EXPECT_EQ(TextAt(shown.get(), 5, 0, 6), L"green ");
  EXPECT_EQ(AttributesAt(shown.get(), 5, 0) & 0x0F, 0x0A);  // bright green
  // Nothing of the escapes, nor of the console's own text, on the view's screen.
  for (int row = 0; row < size.Y; ++row) {
    const std::wstring text = TextAt(shown.get(), row, 0, size.X);
    EXPECT_EQ(text.find(L'\x1b'), std::wstring::npos) << row;
    EXPECT_EQ(text.find(L"[?"), std::wstring::npos) << row;
    EXPECT_EQ(text.find(L"learner"), std::wstring::npos) << row;
  }
  // The cut row ran on into no other.
  {
    const std::wstring row = TextAt(shown.get(), 5, 0, 40);
    EXPECT_EQ(row.substr(6, 4), L"    ") << std::string(row.begin(), row.end());
  }

  screen.Write("\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l");
  screen.Leave();
  ScopedHandle back = ActiveScreen();
  EXPECT_EQ(TextAt(back.get(), 0, 0, static_cast<int>(before.size())), before);
}

// A cursor position before the screen's first row or column, or beyond its last, however far
// (and past what an int holds), is the first or the last: text lands there, line ends go on
// from there, and erasing from there and colours from such numbers stay within the screen.
TEST_F(ConsoleScreenTest, PositionsOutsideTheScreenAreHeldToItsEdges) {
  Win32ConsoleScreen screen(console_.get());
  const COORD size = screen.WindowSize();
  ASSERT_GT(size.X, 20);
  ASSERT_GT(size.Y, 6);
  const int last_row = size.Y - 1, last_column = size.X - 1;
  const struct {
    const char* name;
    std::string position;  // the parameters of ESC [ ... H
    int row, column;       // where the text lands, from 0
  } kCases[] = {
      {"negative", "-5;-7", 0, 0},
      {"negative row", "-1;4", 0, 3},
      {"zeros", "0;0", 0, 0},
      {"past the last", std::to_string(size.Y + 1) + ";" + std::to_string(size.X + 1), last_row,
       last_column},
      {"past an int", "99999999999;99999999999", last_row, last_column},
      {"int's most", "2147483647;2147483647", last_row, last_column},
      {"row huge, column in", "4294967297;3", last_row, 2},
      {"row in, column most negative", "3;-2147483648", 2, 0},
  };
  screen.Write("\x1b[?1049h\x1b[?25l\x1b[?7l");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    screen.Write("\x1b[H\x1b[2J\x1b[" + c.position + "H\x1b[38;2;99999;-5;-2147483649mQ\n\nQ");
    ScopedHandle shown = ActiveScreen();
    ASSERT_TRUE(shown.valid());
    EXPECT_EQ(TextAt(shown.get(), c.row, c.column, 1), L"Q");
    EXPECT_EQ(AttributesAt(shown.get(), c.row, c.column) & 0x0F, 0x04);  // red: 255, 0, 0
    // Two rows on, unless that is past the last (and then nowhere).
    if (c.row + 2 < size.Y) {
      EXPECT_EQ(TextAt(shown.get(), c.row + 2, 0, 1), L"Q");
    }
    // Erasing from there, to the end of the row, then of the screen.
    screen.Write("\x1b[" + c.position + "H\x1b[K");
    EXPECT_EQ(TextAt(shown.get(), c.row, c.column, 1), L" ");
    screen.Write("\x1b[" + c.position + "H\x1b[J");
    for (int row = 0; row < size.Y; ++row) {
      EXPECT_EQ(TextAt(shown.get(), row, 0, size.X).find(L'Q'), std::wstring::npos) << row;
    }
  }
  screen.Write("\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l");
  screen.Leave();
}

// Outside a screen of its own (a picture left on the console's screen, qvsprites' sheet)
// the text goes on at the console's cursor, line after line, in its colours, which are put
// back after.
TEST_F(ConsoleScreenTest, LinesOutsideTheViewGoOnAtTheCursorInTheirColours) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  ASSERT_TRUE(GetConsoleScreenBufferInfo(console_.get(), &info));
  SetConsoleCursorPosition(console_.get(), {0, info.srWindow.Top});
  Win32ConsoleScreen screen(console_.get());
  screen.Write("\x1b[44m \xe2\x96\x84\x1b[0m line one\n\x1b[38;2;170;0;0mline two\x1b[0m\n");
  screen.Leave();
  const int top = info.srWindow.Top;
  EXPECT_EQ(TextAt(console_.get(), top, 0, 11), L" \u2584 line one");
  EXPECT_EQ(AttributesAt(console_.get(), top, 0) & 0xF0, 0x10);  // on blue
  EXPECT_EQ(TextAt(console_.get(), top + 1, 0, 8), L"line two");
  EXPECT_EQ(AttributesAt(console_.get(), top + 1, 0) & 0x0F, 0x04);  // red
  ASSERT_TRUE(GetConsoleScreenBufferInfo(console_.get(), &info));
  EXPECT_EQ(info.wAttributes, AttributesAt(console_.get(), top, 4) & 0xFF);
  EXPECT_EQ(info.dwCursorPosition.X, 0);
  EXPECT_EQ(info.dwCursorPosition.Y, top + 2);
}

}  // namespace
}  // namespace qv
