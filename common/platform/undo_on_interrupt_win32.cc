#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <string>

#include "common/platform/undo_on_interrupt.h"
#include "common/platform/win32_directory.h"
#include "common/platform/win32_interrupt_lock.h"

namespace qv {
namespace {

enum class Kind { kWriteBytes, kConsoleMode, kRemoveFile };

struct Undo {
  int id;
  Kind kind;
  HANDLE handle;  // the console or the terminal's output; not owned
  char bytes[UndoOnInterrupt::kMaxBytes];
  std::size_t length;
  DWORD mode;
  UINT code_page;  // 0: not an output screen buffer
  CONSOLE_CURSOR_INFO cursor;
  WORD attributes;     // the colours of the text an output screen buffer writes
  wchar_t path[1024];  // the file to remove, its directory fixed when made
};

// The handler runs on a thread of its own: what it reaches is static and locked. The lock
// is recursive, so the program's thread may make an instance while it holds it.
CRITICAL_SECTION* Guard() {
  static CRITICAL_SECTION section;
  static const bool ready = (InitializeCriticalSection(&section), true);
  (void)ready;
  return &section;
}

Undo g_undos[UndoOnInterrupt::kMaxInstances];
int g_undo_count = 0;
int g_next_id = 0;
// The console writes under way (ConsoleWriteGuard).
std::atomic<int> g_console_writes{0};

// How long the handler waits for a console write under way: far longer than any write
// takes unless the user holds the output, far shorter than the few seconds a closed window
// leaves the process.
constexpr DWORD kConsoleWriteWaitMs = 1000;

// `write_bytes`: whether bytes are written too; not when a write to the console is held.
void Carry(const Undo& undo, bool write_bytes) {
  switch (undo.kind) {
    case Kind::kWriteBytes: {
      if (!write_bytes) break;
      std::string_view bytes(undo.bytes, undo.length);
      DWORD written = 0;
      while (!bytes.empty() &&
             WriteFile(undo.handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                       nullptr) &&
             written > 0) {
        bytes.remove_prefix(written);
      }
      break;
    }
    case Kind::kConsoleMode:
      SetConsoleMode(undo.handle, undo.mode);
      if (undo.code_page) {
        SetConsoleOutputCP(undo.code_page);
        SetConsoleCursorInfo(undo.handle, &undo.cursor);
        // The console's own screen again, from a screen buffer the view drew on.
        SetConsoleActiveScreenBuffer(undo.handle);
        SetConsoleTextAttribute(undo.handle, undo.attributes);
      }
      break;
    case Kind::kRemoveFile:
      DeleteFileW(undo.path);
      break;
  }
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  // Logging off and shutting down end the program as closing its window does.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT &&
      event != CTRL_LOGOFF_EVENT && event != CTRL_SHUTDOWN_EVENT) {
    return FALSE;
  }
  // Taken and never given back: the program's thread draws nothing more, and the default
  // handler that comes next ends the process (STATUS_CONTROL_C_EXIT).
  EnterCriticalSection(Guard());
  // A console write that does not end is held by the user; the console would hold the
  // undo's bytes too, and the files must go before the system ends the process.
  DWORD waited = 0;
  while (g_console_writes.load() > 0 && waited < kConsoleWriteWaitMs) {
    Sleep(10);
    waited += 10;
  }
  const bool write_bytes = g_console_writes.load() == 0;
  for (int i = g_undo_count - 1; i >= 0; --i) Carry(g_undos[i], write_bytes);
  g_undo_count = 0;
  return FALSE;
}

int Push(Undo& undo) {
  // The system calls the handler holding a lock of its own, which SetConsoleCtrlHandler
  // takes too: added or removed under ours while the handler waits for ours, neither thread
  // would go on. So it is added once, before it can be waiting, and stays; with nothing to
  // undo it does nothing.
  static const bool handled = SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
  (void)handled;
  InterruptLock lock;
  if (g_undo_count == UndoOnInterrupt::kMaxInstances) return -1;
  undo.id = g_next_id++;
  g_undos[g_undo_count++] = undo;
  return undo.id;
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

}  // namespace

InterruptLock::InterruptLock() { EnterCriticalSection(Guard()); }
InterruptLock::~InterruptLock() { LeaveCriticalSection(Guard()); }

ConsoleWriteGuard::ConsoleWriteGuard() {
  // Counted under the lock: once the handler holds it, no write starts.
  InterruptLock lock;
  g_console_writes.fetch_add(1);
}
ConsoleWriteGuard::~ConsoleWriteGuard() { g_console_writes.fetch_sub(1); }

UndoOnInterrupt::UndoOnInterrupt(WriteBytes what) {
  Undo undo{};
  undo.kind = Kind::kWriteBytes;
  undo.handle = HandleOf(what.fd);
  undo.length = std::min(what.bytes.size(), kMaxBytes);
  std::memcpy(undo.bytes, what.bytes.data(), undo.length);
  id_ = undo.handle == INVALID_HANDLE_VALUE ? -1 : Push(undo);
}

UndoOnInterrupt::UndoOnInterrupt(KeepTerminalMode what) : id_(-1) {
  Undo undo{};
  undo.kind = Kind::kConsoleMode;
  undo.handle = HandleOf(what.fd);
  if (!GetConsoleMode(undo.handle, &undo.mode)) return;
  // An output screen buffer also has the code page and the cursor to give back.
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(undo.handle, &info) &&
      GetConsoleCursorInfo(undo.handle, &undo.cursor)) {
    undo.code_page = GetConsoleOutputCP();
    undo.attributes = info.wAttributes;
  }
  id_ = Push(undo);
}

UndoOnInterrupt::UndoOnInterrupt(RemoveFile what) : id_(-1) {
  if (what.name.empty() || what.name.size() > kMaxBytes) return;
  std::wstring path;
  try {
    path = Win32Directory().Path(what.name);
  } catch (...) {
    return;  // not a plain name, or no directory to remove it from
  }
  Undo undo{};
  if (path.size() >= std::size(undo.path)) return;
  undo.kind = Kind::kRemoveFile;
  std::copy(path.begin(), path.end(), undo.path);
  id_ = Push(undo);
}

// Windows has no stop signal: nothing is ever written again.
void UndoOnInterrupt::SetAgain(std::string_view again) { again_.assign(again); }

UndoOnInterrupt::~UndoOnInterrupt() {
  if (id_ < 0) return;
  InterruptLock lock;
  for (int i = 0; i < g_undo_count; ++i) {
    if (g_undos[i].id != id_) continue;
    for (int j = i; j + 1 < g_undo_count; ++j) g_undos[j] = g_undos[j + 1];
    --g_undo_count;
    return;
  }
}

}  // namespace qv
