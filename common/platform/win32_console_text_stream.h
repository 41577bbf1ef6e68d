#ifndef QV_COMMON_PLATFORM_WIN32_CONSOLE_TEXT_STREAM_H_
#define QV_COMMON_PLATFORM_WIN32_CONSOLE_TEXT_STREAM_H_

#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string_view>

namespace qv {

// A stdio stream of UTF-8 text that a console shows as written, whatever its code page:
// what the stream is given reaches the console in UTF-16, through WriteConsoleW, from a
// thread of its own that reads it from a pipe. For standard error, whose lines name files
// in any script; the bytes written to a console as they are would be read in the
// console's code page (437, say), every other character garbled.
class Win32ConsoleTextStream {
 public:
  // The stream for console screen buffer `console` (not owned); null when `console` is no
  // console (a pipe, a file) or the stream cannot be made.
  static std::unique_ptr<Win32ConsoleTextStream> Open(HANDLE console);
  // Closes the stream and waits until the console has shown everything written to it.
  ~Win32ConsoleTextStream();
  Win32ConsoleTextStream(const Win32ConsoleTextStream&) = delete;
  Win32ConsoleTextStream& operator=(const Win32ConsoleTextStream&) = delete;

  // Unbuffered: each write reaches the console whole.
  std::FILE* file() const { return file_; }

 private:
  Win32ConsoleTextStream(HANDLE console, HANDLE read, std::FILE* file);
  static DWORD WINAPI Pump(void* self);

  HANDLE console_;
  HANDLE read_;  // the pipe's end the thread reads
  std::FILE* file_;
  HANDLE thread_ = nullptr;
};

// The length of the longest start of `bytes` that does not end inside a UTF-8 sequence:
// what may be converted now, the rest waiting for the bytes that follow.
std::size_t CompleteUtf8Length(std::string_view bytes);

}  // namespace qv

#endif  // QV_COMMON_PLATFORM_WIN32_CONSOLE_TEXT_STREAM_H_
