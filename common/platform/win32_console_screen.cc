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
    const int level = 8 + 10 * (n - 232);
    return Nearest({level, level, level});
  }
  constexpr std::array<int, 6> kLevels{0, 95, 135, 175, 215, 255};
  const int cube = n - 16;
  return Nearest({kLevels[static_cast<std::size_t>(cube / 36)],
                  kLevels[static_cast<std::size_t>(cube / 6 % 6)],
                  kLevels[static_cast<std::size_t>(cube % 6)]});
}

constexpr WORD kForeground = 0x0F, kBackground = 0xF0;

}  // namespace

Win32ConsoleScreen::Win32ConsoleScreen(HANDLE console) : console_(console) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  original_attributes_ = GetConsoleScreenBufferInfo(console_, &info) ? info.wAttributes : 0x07;
  attributes_ = original_attributes_;
}

Win32ConsoleScreen::~Win32ConsoleScreen() { Leave(); }

COORD Win32ConsoleScreen::WindowSize() const {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(own_ != INVALID_HANDLE_VALUE ? own_ : console_, &info)) {
    return {0, 0};
  }
  return {static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1),
          static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1)};
}

void Win32ConsoleScreen::Write(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    switch (state_) {
      case State::kText:
        if (byte == 0x1B) {
          state_ = State::kEscape;
        } else if (continuation_bytes_ > 0 && (byte & 0xC0) == 0x80) {
          code_point_ = code_point_ << 6 | (byte & 0x3F);
          if (--continuation_bytes_ == 0) Text(code_point_);
        } else {
          // A sequence cut short shows as one replacement character.
          if (continuation_bytes_ > 0) Text(U'\uFFFD');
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
        state_ = byte == '[' ? State::kParameters : State::kText;
        parameters_.clear();
        break;
      case State::kParameters:
        if (byte >= 0x40 && byte <= 0x7E) {
          state_ = State::kText;
          Sequence(static_cast<char>(byte));
        } else if (parameters_.size() < 64) {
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
  if (c == U'\n') {
    ++row_, column_ = 0;
  } else if (c == U'\r') {
    column_ = 0;
  } else {
    // Past the edge nothing is drawn: the view's rows are cut off, never wrapped.
    if (row_ < size_.Y && column_ < size_.X) {
      CHAR_INFO& cell = cells_[static_cast<std::size_t>(row_ * size_.X + column_)];
      cell.Char.UnicodeChar = unit;
      cell.Attributes = attributes_;
      drawn_ = false;
    }
    ++column_;
  }
}

void Win32ConsoleScreen::Sequence(char final_byte) {
  const bool private_mode = !parameters_.empty() && parameters_[0] == '?';
  std::vector<int> numbers;
  for (std::size_t at = private_mode ? 1 : 0; at <= parameters_.size();) {
    const std::size_t end = std::min(parameters_.find(';', at), parameters_.size());
    numbers.push_back(std::atoi(parameters_.substr(at, end - at).c_str()));
    at = end + 1;
  }
  const auto number = [&](std::size_t i, int absent) {
    return i < numbers.size() && numbers[i] != 0 ? numbers[i] : absent;
  };
  if (private_mode) {
    if (numbers[0] == 1049 && final_byte == 'h') EnterOwnScreen();
    if (numbers[0] == 1049 && final_byte == 'l') Leave();
    return;
  }
  const int all = size_.X * size_.Y, at = row_ * size_.X + std::min<int>(column_, size_.X);
  switch (final_byte) {
    case 'm':
      Colours();
      break;
    case 'H':
      if (own_ != INVALID_HANDLE_VALUE) {
        row_ = number(0, 1) - 1, column_ = number(1, 1) - 1;
      } else {
        FlushText();
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (GetConsoleScreenBufferInfo(console_, &info)) {
          SetConsoleCursorPosition(console_,
                                   {static_cast<SHORT>(info.srWindow.Left + number(1, 1) - 1),
                                    static_cast<SHORT>(info.srWindow.Top + number(0, 1) - 1)});
        }
      }
      break;
    case 'K':
      if (own_ != INVALID_HANDLE_VALUE && row_ < size_.Y) Erase(at, (row_ + 1) * size_.X);
      break;
    case 'J':
      if (own_ != INVALID_HANDLE_VALUE) Erase(number(0, 0) == 2 ? 0 : std::min(at, all), all);
      break;
    default:
      break;
  }
}

void Win32ConsoleScreen::Colours() {
  WORD next = attributes_;
  const auto foreground = [&](int colour) {
    next = static_cast<WORD>((next & ~kForeground) | colour);
  };
  const auto background = [&](int colour) {
    next = static_cast<WORD>((next & ~kBackground) | colour << 4);
  };
  std::vector<int> p;
  for (std::size_t at = 0; at <= parameters_.size();) {
    const std::size_t end = std::min(parameters_.find(';', at), parameters_.size());
    p.push_back(std::atoi(parameters_.substr(at, end - at).c_str()));
    at = end + 1;
  }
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
      int colour = -1;
      if (p[i + 1] == 5 && i + 2 < p.size()) {
        colour = From256(std::clamp(p[i + 2], 0, 255));
        i += 2;
      } else if (p[i + 1] == 2 && i + 4 < p.size()) {
        colour = Nearest({p[i + 2], p[i + 3], p[i + 4]});
        i += 4;
      }
      if (colour >= 0) n == 38 ? foreground(colour) : background(colour);
    }
  }
  if (next != attributes_) {
    FlushText();
    attributes_ = next;
  }
}

void Win32ConsoleScreen::EnterOwnScreen() {
  if (own_ != INVALID_HANDLE_VALUE) return;
  FlushText();
  const COORD window = WindowSize();
  own_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (own_ == INVALID_HANDLE_VALUE) return;
  // As large as the window, so that it has no scroll bars and its first row is the top one.
  if (window.X > 0 && window.Y > 0) {
    const SMALL_RECT whole{0, 0, static_cast<SHORT>(window.X - 1),
                           static_cast<SHORT>(window.Y - 1)};
    SetConsoleWindowInfo(own_, TRUE, &whole);
    SetConsoleScreenBufferSize(own_, window);
  }
  CONSOLE_SCREEN_BUFFER_INFO info;
  size_ = GetConsoleScreenBufferInfo(own_, &info) ? info.dwSize : window;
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
  drawn_ = false;
}

void Win32ConsoleScreen::Erase(int from, int to) {
  for (int i = std::max(from, 0); i < std::min<int>(to, static_cast<int>(cells_.size())); ++i) {
    CHAR_INFO& cell = cells_[static_cast<std::size_t>(i)];
    cell.Char.UnicodeChar = L' ';
    cell.Attributes = attributes_;
  }
  drawn_ = false;
}

void Win32ConsoleScreen::FlushText() {
  if (pending_.empty()) return;
  SetConsoleTextAttribute(console_, attributes_);
  std::wstring_view rest = pending_;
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
  SMALL_RECT region{0, 0, static_cast<SHORT>(size_.X - 1), static_cast<SHORT>(size_.Y - 1)};
  WriteConsoleOutputW(own_, cells_.data(), size_, {0, 0}, &region);
  drawn_ = true;
}

}  // namespace qv
