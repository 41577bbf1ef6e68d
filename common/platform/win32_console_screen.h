#ifndef QV_COMMON_PLATFORM_WIN32_CONSOLE_SCREEN_H_
#define QV_COMMON_PLATFORM_WIN32_CONSOLE_SCREEN_H_

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Shows the terminal view's text on a console through the console's own API, so that every
// console shows it alike: Windows 7 and 8.1, the legacy console, Windows 10's and 11's, and
// Wine's, none of which needs to process escape sequences (some refuse them, some pass
// them on counted as text). It takes the view's own small part of the terminal's language,
// in UTF-8:
//   ESC [ ? 1049 h / l   a screen of its own (a screen buffer made for the view, shown
//                        instead of the console's own, which keeps its text) / back
//   ESC [ ROW ; COL H    the cursor to a cell of that screen (from 1), ESC [ H the first
//   ESC [ K, ESC [ J     erase to the end of the row, of the screen; ESC [ 2 J all of it
//   ESC [ ... m          colours: 0, 30-37, 40-47, 90-97, 100-107, 38/48;5;N, 38/48;2;R;G;B,
//                        each shown as the nearest of the console's sixteen
// Other sequences (the cursor's and autowrap's modes) are taken and change nothing: the
// view's screen shows no cursor and never wraps. On that screen a write is drawn whole, at
// its end, with one WriteConsoleOutputW; elsewhere text goes on at the console's cursor,
// with its line ends, through WriteConsoleW.
class Win32ConsoleScreen {
 public:
  // `console`: the console screen buffer of standard output (not owned).
  explicit Win32ConsoleScreen(HANDLE console);
  // Gives the console back as Leave does.
  ~Win32ConsoleScreen();
  Win32ConsoleScreen(const Win32ConsoleScreen&) = delete;
  Win32ConsoleScreen& operator=(const Win32ConsoleScreen&) = delete;

  void Write(std::string_view bytes);

  // The console's own screen shown again, with its colours as they were.
  void Leave();

  // The size of the window the view is drawn in, in cells.
  COORD WindowSize() const;

 private:
  void Text(char32_t c);
  void Sequence(char final_byte);
  void Colours();
  void EnterOwnScreen();
  // The index in `cells_` of a row and column of the own screen, each held within it or
  // just past its end.
  std::size_t Cell(int row, int column) const;
  void Erase(std::size_t from, std::size_t to);  // cells of the own screen, row-major
  void FlushText();                              // the text written at the console's cursor so far
  void Draw();                                   // the own screen, whole

  HANDLE console_;
  WORD original_attributes_;           // the console's colours when it was taken
  WORD attributes_;                    // the colours of what comes next
  HANDLE own_ = INVALID_HANDLE_VALUE;  // the view's screen buffer, while it is shown
  COORD size_{80, 25};                 // of the own screen
  std::vector<CHAR_INFO> cells_;       // the own screen
  int row_ = 0, column_ = 0;           // its cursor, from 0
  std::wstring pending_;               // text for the console's cursor, in `attributes_`
  bool drawn_ = true;                  // nothing of the own screen waits to be drawn
  // The parser: within an escape sequence, and its parameters so far.
  enum class State { kText, kEscape, kParameters } state_ = State::kText;
  std::string parameters_;
  char32_t code_point_ = 0;
  int continuation_bytes_ = 0;
};

}  // namespace qv

#endif  // QV_COMMON_PLATFORM_WIN32_CONSOLE_SCREEN_H_
