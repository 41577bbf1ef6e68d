#include "common/platform/win32_console_text_stream.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "common/platform/win32_text.h"

namespace qv {
namespace {

// The length of the UTF-8 sequence that `lead` begins; 1 for any other byte.
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

void WriteWide(HANDLE console, std::wstring_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 8192));
    if (!WriteConsoleW(console, text.data(), chunk, &written, nullptr) || written == 0) return;
    text.remove_prefix(written);
  }
}

}  // namespace

std::size_t CompleteUtf8Length(std::string_view bytes) {
  // A sequence is at most four bytes: only the last three can start one still open.
  for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    return SequenceLength(byte) > back ? bytes.size() - back : bytes.size();
  }
  return bytes.size();
}

std::unique_ptr<Win32ConsoleTextStream> Win32ConsoleTextStream::Open(HANDLE console) {
  DWORD mode;
  if (console == INVALID_HANDLE_VALUE || console == nullptr || !GetConsoleMode(console, &mode)) {
    return nullptr;
  }
  // Not inherited: no other process holds the pipe open past this one's end.
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, nullptr, 0)) return nullptr;
  const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(write), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(read);
    CloseHandle(write);
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, "wb");
  if (!file) {
    _close(fd);
    CloseHandle(read);
    return nullptr;
  }
  std::setvbuf(file, nullptr, _IONBF, 0);
  std::unique_ptr<Win32ConsoleTextStream> stream(new Win32ConsoleTextStream(console, read, file));
  stream->thread_ = CreateThread(nullptr, 0, Pump, stream.get(), 0, nullptr);
  if (!stream->thread_) return nullptr;  // the destructor closes both ends
  return stream;
}

Win32ConsoleTextStream::Win32ConsoleTextStream(HANDLE console, HANDLE read, std::FILE* file)
    : console_(console), read_(read), file_(file) {}

Win32ConsoleTextStream::~Win32ConsoleTextStream() {
  // The writing end closed, the thread reads to the end of the pipe and stops.
  std::fclose(file_);
  if (thread_) {
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
  }
  CloseHandle(read_);
}

DWORD WINAPI Win32ConsoleTextStream::Pump(void* self) {
  auto& stream = *static_cast<Win32ConsoleTextStream*>(self);
  std::string pending;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(stream.read_, buffer, sizeof buffer, &read, nullptr) && read > 0) {
    pending.append(buffer, read);
    const std::size_t complete = CompleteUtf8Length(pending);
    WriteWide(stream.console_, WideFromUtf8(std::string_view(pending).substr(0, complete)));
    pending.erase(0, complete);
  }
  // A sequence cut off at the end shows as what it is, a replacement character.
  WriteWide(stream.console_, WideFromUtf8(pending));
  return 0;
}

}  // namespace qv
