/*
 * Turns UTF-8 text with escape sequences into console API calls. Write decodes byte by byte,
 * keeping its parser state between calls, and passes characters to Text and finished sequences to
 * Sequence. Whether own_ holds a buffer decides the path: without one, text gathers in pending_
 * and FlushText sends it to the console's cursor; with one, text and erasures change cells_, and
 * Draw copies them out at the end of a Write. Pending text carries no colours of its own, so it
 * has to be flushed before attributes_ changes or the cursor moves.
 */
#include "common/platform/win32_console_screen.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace qv {
namespace {

struct Colour {
  int red, green, blue;
};

// The console's sixteen colours by attribute number (blue 1, green 2, red 4, bright 8), at
// the values of its classic colour table, which are the PC's standard colours.
constexpr std::array<Colour, 16> kConsoleColours{{{0, 0, 0},
                                                  {0, 0, 170},
                                                  {0, 170, 0},
                                                  {0, 170, 170},
                                                  {170, 0, 0},
                                                  {170, 0, 170},
                                                  {170, 85, 0},
                                                  {170, 170, 170},
                                                  {85, 85, 85},
                                                  {85, 85, 255},
                                                  {85, 255, 85},
                                                  {85, 255, 255},
                                                  {255, 85, 85},
                                                  {255, 85, 255},
                                                  {255, 255, 85},
                                                  {255, 255, 255}}};

// Compares squared distances, and a tie keeps the lower number. Pure red {255, 0, 0} is 85 * 85 =
// 7225 from colour 4 and 2 * 7225 = 14450 from colour 12, so it becomes 4, the dark red.
int Nearest(Colour c) {
  int best = 0, best_distance = 0;
  for (int i = 0; i < 16; ++i) {
    const Colour& k = kConsoleColours[static_cast<std::size_t>(i)];
    const int d = (c.red - k.red) * (c.red - k.red) + (c.green - k.green) * (c.green - k.green) +
                  (c.blue - k.blue) * (c.blue - k.blue);
    if (i == 0 || d < best_distance) best = i, best_distance = d;
  }
  return best;
}

// ANSI numbers red as bit 0 and blue as bit 2, the console the other way round.
int FromAnsi(int ansi) { return (ansi & 0b1010) | ((ansi & 1) << 2) | ((ansi >> 2) & 1); }

// A colour of the 256-colour palette: the 16 ANSI ones, a 6 x 6 x 6 cube, a grey ramp.
int From256(int n) {
  if (n < 16) return FromAnsi(n);
  if (n >= 232) {
    // The ramp runs from 8 at 232 to 238 at 255.
    const int level = 8 + 10 * (n - 232);
    return Nearest({level, level, level});
  }
  constexpr std::array<int, 6> kLevels{0, 95, 135, 175, 215, 255};
  // The cube's index is red * 36 + green * 6 + blue. For 196 it is 180, giving steps 5, 0, 0 and
  // so {255, 0, 0}.
  const int cube = n - 16;
  return Nearest({kLevels[static_cast<std::size_t>(cube / 36)],
                  kLevels[static_cast<std::size_t>(cube / 6 % 6)],
                  kLevels[static_cast<std::size_t>(cube % 6)]});
}

constexpr WORD kForeground = 0x0F, kBackground = 0xF0;

// The numbers of a sequence's parameters, ';' between them, one that is no number 0. Each is
// held within 0xFFFF either way, beyond any console's size and any colour, so that nothing
// reckoned from them overflows.
std::vector<int> Numbers(std::string_view parameters) {
  // A long, like strtol's result, since std::clamp needs its arguments of one type. strtol itself
  // stops at the limits of long, so a number too big for it still ends up at kMost.
  constexpr long kMost = 0xFFFF;
  std::vector<int> numbers;
  // The <= lets an empty last field count: "" gives {0} and "5;" gives {5, 0}. The result is thus
  // never empty, which Sequence relies on when it reads numbers[0].
  for (std::size_t at = 0; at <= parameters.size();) {
    const std::size_t end = std::min(parameters.find(';', at), parameters.size());
    // strtol needs a terminated string, which a piece of a string_view is not.
    const std::string one(parameters.substr(at, end - at));
    numbers.push_back(
        static_cast<int>(std::clamp(std::strtol(one.c_str(), nullptr, 10), -kMost, kMost)));
    at = end + 1;
  }
  return numbers;
}

}  // namespace

Win32ConsoleScreen::Win32ConsoleScreen(HANDLE console) : console_(console) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  original_attributes_ = GetConsoleScreenBufferInfo(console_, &info) ? info.wAttributes : 0x07;
  attributes_ = original_attributes_;
}

Win32ConsoleScreen::~Win32ConsoleScreen() { Leave(); }

// The window's edges are inclusive, hence the + 1. A failed query gives {0, 0}, which
// EnterOwnScreen takes as a sign not to resize.
COORD Win32ConsoleScreen::WindowSize() const {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(own_ != INVALID_HANDLE_VALUE ? own_ : console_, &info)) {
    return {0, 0};
  }
  return {static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1),
          static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1)};
}

// A character or sequence split between two calls is carried on by the second, as the state lives
// in members.
void Win32ConsoleScreen::Write(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    switch (state_) {
      case State::kText:
        if (byte == 0x1B) {
          state_ = State::kEscape;
        } else if (continuation_bytes_ > 0 && (byte & 0xC0) == 0x80) {
          // Each continuation byte adds six bits: C3 A9 starts as 3, then 3 << 6 | 0x29 is 0xE9.
          code_point_ = code_point_ << 6 | (byte & 0x3F);
          if (--continuation_bytes_ == 0) Text(code_point_);
        } else {
          // A sequence cut short shows as one replacement character.
          if (continuation_bytes_ > 0) Text(U'\uFFFD');
          // The byte that cut the sequence short is not lost; it is read afresh below.
          continuation_bytes_ = 0;
          if (byte < 0x80) {
            Text(byte);
          } else if ((byte & 0xE0) == 0xC0) {
            code_point_ = byte & 0x1F, continuation_bytes_ = 1;
          } else if ((byte & 0xF0) == 0xE0) {
            code_point_ = byte & 0x0F, continuation_bytes_ = 2;
          } else if ((byte & 0xF8) == 0xF0) {
            code_point_ = byte & 0x07, continuation_bytes_ = 3;
          } else {
            Text(U'\uFFFD');
          }
        }
        break;
      case State::kEscape:
        // Only ESC [ opens a sequence; after ESC, another byte is swallowed with it.
        state_ = byte == '[' ? State::kParameters : State::kText;
        parameters_.clear();
        break;
      case State::kParameters:
        if (byte >= 0x40 && byte <= 0x7E) {
          state_ = State::kText;
          Sequence(static_cast<char>(byte));
        } else if (parameters_.size() < 64) {
          // Past 64 bytes parameters are dropped, but the sequence still runs to its final byte,
          // so its tail does not show as text.
          parameters_ += c;
        }
        break;
    }
  }
  FlushText();
  if (!drawn_) Draw();
}

void Win32ConsoleScreen::Leave() {
  FlushText();
  if (own_ != INVALID_HANDLE_VALUE) {
    // The console's buffer is made active before the view's is closed, and own_ is reset so that a
    // second Leave, such as the destructor's, does not close it twice.
    SetConsoleActiveScreenBuffer(console_);
    CloseHandle(own_);
    own_ = INVALID_HANDLE_VALUE;
  }
  attributes_ = original_attributes_;
  SetConsoleTextAttribute(console_, original_attributes_);
}

void Win32ConsoleScreen::Text(char32_t c) {
  // The console's cells hold UTF-16 units; the view uses none beyond the first plane.
  const wchar_t unit = c > 0xFFFF ? L'\uFFFD' : static_cast<wchar_t>(c);
  if (own_ == INVALID_HANDLE_VALUE) {
    pending_ += unit;
    return;
  }
  // The cursor stays within the screen or just past its last row or column.
  if (c == U'\n') {
    // A line feed also returns to the first column. The row stops one past the last, where text is
    // dropped.
    row_ = std::min(row_ + 1, int{size_.Y}), column_ = 0;
  } else if (c == U'\r') {
    column_ = 0;
  } else {
    // Past the edge nothing is drawn: the view's rows are cut off, never wrapped.
    if (row_ >= 0 && column_ >= 0 && row_ < size_.Y && column_ < size_.X) {
      CHAR_INFO& cell = cells_[Cell(row_, column_)];
      cell.Char.UnicodeChar = unit;
      cell.Attributes = attributes_;
      drawn_ = false;
    }
    column_ = std::min(column_ + 1, int{size_.X});
  }
}

void Win32ConsoleScreen::Sequence(char final_byte) {
  // The '?' has to be cut off first, since strtol would read "?1049" as 0.
  const bool private_mode = !parameters_.empty() && parameters_[0] == '?';
  const std::vector<int> numbers =
      Numbers(std::string_view(parameters_).substr(private_mode ? 1 : 0));
  // A parameter of 0 counts as absent, so ESC [ H and ESC [ 0;0 H both mean row 1, column 1.
  const auto number = [&](std::size_t i, int absent) {
    return i < numbers.size() && numbers[i] != 0 ? numbers[i] : absent;
  };
  if (private_mode) {
    if (numbers[0] == 1049 && final_byte == 'h') EnterOwnScreen();
    if (numbers[0] == 1049 && final_byte == 'l') Leave();
    return;
  }
  const std::size_t all = cells_.size(), at = Cell(row_, column_);
  switch (final_byte) {
    case 'm':
      Colours();
      break;
    case 'H':
      // A row or column beyond the screen's, or before its first, is its last or its first.
      if (own_ != INVALID_HANDLE_VALUE) {
        row_ = std::clamp(number(0, 1), 1, int{size_.Y}) - 1;
        column_ = std::clamp(number(1, 1), 1, int{size_.X}) - 1;
      } else {
        // Text still pending belongs at the old cursor position, so it goes out before the move.
        FlushText();
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (GetConsoleScreenBufferInfo(console_, &info)) {
          const SMALL_RECT& window = info.srWindow;
          // Positions count from the window's corner, not the buffer's: with the window's top at
          // row 100, row 3 is buffer row 102. The max keeps the upper bound from falling below 1,
          // which std::clamp does not allow.
          const int row =
              std::clamp(number(0, 1), 1, std::max(window.Bottom - window.Top + 1, 1)) - 1;
          const int column =
              std::clamp(number(1, 1), 1, std::max(window.Right - window.Left + 1, 1)) - 1;
          SetConsoleCursorPosition(console_, {static_cast<SHORT>(window.Left + column),
                                              static_cast<SHORT>(window.Top + row)});
        }
      }
      break;
    case 'K':
      // With the cursor just past the last column, both ends are the start of the next row and
      // nothing is erased.
      if (own_ != INVALID_HANDLE_VALUE && row_ < size_.Y) Erase(at, Cell(row_ + 1, 0));
      break;
    case 'J':
      // Below the last row the cursor's index can exceed the cell count, hence the min.
      if (own_ != INVALID_HANDLE_VALUE) Erase(number(0, 0) == 2 ? 0 : std::min(at, all), all);
      break;
    default:
      break;
  }
}

// Works on a copy and compares at the end, so a sequence that leaves the colours as they were
// causes no flush. ESC [ m arrives as a single 0 and resets.
void Win32ConsoleScreen::Colours() {
  WORD next = attributes_;
  const auto foreground = [&](int colour) {
    next = static_cast<WORD>((next & ~kForeground) | colour);
  };
  const auto background = [&](int colour) {
    next = static_cast<WORD>((next & ~kBackground) | colour << 4);
  };
  const std::vector<int> p = Numbers(parameters_);
  for (std::size_t i = 0; i < p.size(); ++i) {
    const int n = p[i];
    if (n == 0) {
      next = original_attributes_;
    } else if (n >= 30 && n <= 37) {
      foreground(FromAnsi(n - 30));
    } else if (n >= 90 && n <= 97) {
      foreground(FromAnsi(n - 90) | 8);
    } else if (n >= 40 && n <= 47) {
      background(FromAnsi(n - 40));
    } else if (n >= 100 && n <= 107) {
      background(FromAnsi(n - 100) | 8);
    } else if ((n == 38 || n == 48) && i + 1 < p.size()) {
      // Stays -1 when the colour's numbers are incomplete or of another kind; then no colour is
      // set.
      int colour = -1;
      if (p[i + 1] == 5 && i + 2 < p.size()) {
        colour = From256(std::clamp(p[i + 2], 0, 255));
        // Steps over the numbers used, or the 5 and 10 of 38;5;10 would be read as codes
        // themselves.
        i += 2;
      } else if (p[i + 1] == 2 && i + 4 < p.size()) {
        colour = Nearest({std::clamp(p[i + 2], 0, 255), std::clamp(p[i + 3], 0, 255),
                          std::clamp(p[i + 4], 0, 255)});
        i += 4;
      }
      if (colour >= 0) n == 38 ? foreground(colour) : background(colour);
    }
  }
  if (next != attributes_) {
    // FlushText writes in attributes_, so the old text must leave before the new colours come in.
    FlushText();
    attributes_ = next;
  }
}

void Win32ConsoleScreen::EnterOwnScreen() {
  if (own_ != INVALID_HANDLE_VALUE) return;
  FlushText();
  // Measured while own_ is still unset, so this is the console's window and not the new buffer's.
  const COORD window = WindowSize();
  own_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  // On failure own_ keeps the invalid value, and text goes on at the console's cursor.
  if (own_ == INVALID_HANDLE_VALUE) return;
  // As large as the window, so that it has no scroll bars and its first row is the top one.
  if (window.X > 0 && window.Y > 0) {
    const SMALL_RECT whole{0, 0, static_cast<SHORT>(window.X - 1),
                           static_cast<SHORT>(window.Y - 1)};
    // The window is set before the buffer, because a console buffer cannot be made smaller than
    // its window.
    SetConsoleWindowInfo(own_, TRUE, &whole);
    SetConsoleScreenBufferSize(own_, window);
  }
  CONSOLE_SCREEN_BUFFER_INFO info;
  // The size is read back, as the calls above may not have been granted; cells_ has to match the
  // real buffer.
  size_ = GetConsoleScreenBufferInfo(own_, &info) ? info.dwSize : window;
  // At least one cell each way keeps the clamps in Sequence valid.
  size_.X = std::max<SHORT>(size_.X, 1), size_.Y = std::max<SHORT>(size_.Y, 1);
  const CONSOLE_CURSOR_INFO hidden{1, FALSE};
  SetConsoleCursorInfo(own_, &hidden);
  SetConsoleTextAttribute(own_, original_attributes_);
  attributes_ = original_attributes_;
  CHAR_INFO blank;
  blank.Char.UnicodeChar = L' ';
  blank.Attributes = original_attributes_;
  cells_.assign(static_cast<std::size_t>(size_.X) * size_.Y, blank);
  row_ = column_ = 0;
  SetConsoleActiveScreenBuffer(own_);
  // Makes the Write under way draw the blank screen even if no text follows.
  drawn_ = false;
}

// The result can lie past the end of cells_, so it has to be checked before use as an index. At
// width 80, Cell(2, 5) is 165, and Cell(2, 80) is 240, the same as Cell(3, 0).
std::size_t Win32ConsoleScreen::Cell(int row, int column) const {
  const auto width = static_cast<std::size_t>(size_.X);
  return static_cast<std::size_t>(std::clamp(row, 0, int{size_.Y})) * width +
         static_cast<std::size_t>(std::clamp(column, 0, int{size_.X}));
}

// The range excludes `to` and may be empty. Erased cells take the current colours, background
// included.
void Win32ConsoleScreen::Erase(std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < std::min(to, cells_.size()); ++i) {
    CHAR_INFO& cell = cells_[i];
    cell.Char.UnicodeChar = L' ';
    cell.Attributes = attributes_;
  }
  drawn_ = false;
}

void Win32ConsoleScreen::FlushText() {
  if (pending_.empty()) return;
  SetConsoleTextAttribute(console_, attributes_);
  std::wstring_view rest = pending_;
  // WriteConsoleW may take part of the text, so the loop goes on from what was written. After a
  // failure the rest is dropped rather than kept for a later flush.
  while (!rest.empty()) {
    DWORD written = 0;
    if (!WriteConsoleW(console_, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr) ||
        written == 0) {
      break;
    }
    rest.remove_prefix(written);
  }
  pending_.clear();
}

void Win32ConsoleScreen::Draw() {
  if (own_ == INVALID_HANDLE_VALUE) return;
  // The edges are inclusive, and the call writes back the rectangle it really used, so this cannot
  // be const.
  SMALL_RECT region{0, 0, static_cast<SHORT>(size_.X - 1), static_cast<SHORT>(size_.Y - 1)};
  WriteConsoleOutputW(own_, cells_.data(), size_, {0, 0}, &region);
  drawn_ = true;
}

}  // namespace qv
