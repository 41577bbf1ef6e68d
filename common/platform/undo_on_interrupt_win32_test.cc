// The console control handler, in child processes of this test program: each child makes
// its undos in a kit directory of its own, is sent a control event the way the console
// sends one (a new thread of the process at CtrlRoutine), and should end by it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/platform/file_system.h"
#include "common/platform/undo_on_interrupt.h"
#include "common/platform/win32_handle.h"
#include "common/platform/win32_interrupt_lock.h"
#include "common/platform/win32_text.h"
#include "tests/support/real_files.h"
#include "tests/support/temp_directory.h"

namespace qv {
namespace {

constexpr wchar_t kCaseVariable[] = L"QV_UNDO_CASE";
// What a child that outlives its control event ends with.
constexpr int kSurvived = 42;
constexpr DWORD kChildTimeoutMs = 30'000;
// Windows ends a process on a control event with STATUS_CONTROL_C_EXIT; Wine with 0.
constexpr DWORD kControlCExit = 0xC000013A;

// Sends `event` to this process as the console does.
void SendControlEvent(DWORD event) {
  const auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CtrlRoutine")));
  if (!routine) std::_Exit(3);
  ScopedHandle thread(CreateThread(nullptr, 0, routine,
                                   reinterpret_cast<void*>(static_cast<std::uintptr_t>(event)), 0,
                                   nullptr));
  if (!thread.valid()) std::_Exit(4);
}

// Gives the handler's thread time to start and to reach what it waits for.
void LetTheHandlerStart() { Sleep(300); }

// A handler of the test's own, added before the program's and so called after it: the
// process ends only a while after the undo, and the program's thread runs on meanwhile.
BOOL WINAPI EndSlowly(DWORD) {
  Sleep(2000);
  return FALSE;
}

// Waits until `out` holds `length` bytes.
void AwaitUndo(int out, std::int64_t length) {
  LARGE_INTEGER size{};
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(out));
  while (GetFileSizeEx(handle, &size) && size.QuadPart < length) Sleep(1);
}

struct Case {
  const char* name;
  // Runs in the child, in the kit directory, with `out` a descriptor of undo.txt.
  std::function<void(int out)> body;
  std::string expected;  // undo.txt afterwards
};

const Case kCases[] = {
    {"newest first, then the file",
     [](int out) {
       testing::WriteFile("qvsprdef.new", "half");
       UndoOnInterrupt remove(UndoOnInterrupt::RemoveFile{"qvsprdef.new"});
       UndoOnInterrupt outer(UndoOnInterrupt::WriteBytes{out, "outer"});
       UndoOnInterrupt inner(UndoOnInterrupt::WriteBytes{out, "inner "});
       SendControlEvent(CTRL_BREAK_EVENT);
       Sleep(kChildTimeoutMs / 3);
     },
     "inner outer"},
    {"Ctrl+C, an instance gone",
     [](int out) {
       { UndoOnInterrupt stale(UndoOnInterrupt::WriteBytes{out, "stale"}); }
       UndoOnInterrupt kept(UndoOnInterrupt::WriteBytes{out, "kept"});
       SendControlEvent(CTRL_C_EVENT);
       Sleep(kChildTimeoutMs / 3);
     },
     "kept"},
    {"the window closed",
     [](int out) {
       UndoOnInterrupt kept(UndoOnInterrupt::WriteBytes{out, "closed"});
       SendControlEvent(CTRL_CLOSE_EVENT);
       Sleep(kChildTimeoutMs / 3);
     },
     "closed"},
    {"logging off",
     [](int out) {
       UndoOnInterrupt kept(UndoOnInterrupt::WriteBytes{out, "logged off"});
       SendControlEvent(CTRL_LOGOFF_EVENT);
       Sleep(kChildTimeoutMs / 3);
     },
     "logged off"},
    {"shutting down",
     [](int out) {
       UndoOnInterrupt kept(UndoOnInterrupt::WriteBytes{out, "shut down"});
       SendControlEvent(CTRL_SHUTDOWN_EVENT);
       Sleep(kChildTimeoutMs / 3);
     },
     "shut down"},
    {"the handler waits while the view draws",
     [](int out) {
       UndoOnInterrupt leave(UndoOnInterrupt::WriteBytes{out, "left"});
       {
         InterruptLock drawing;
         SendControlEvent(CTRL_BREAK_EVENT);
         LetTheHandlerStart();
         _write(out, "drawn ", 6);
       }
       Sleep(kChildTimeoutMs / 3);
     },
     "drawn left"},
    // A console write is waited for while it ends soon...
    {"the handler waits for a console write",
     [](int out) {
       UndoOnInterrupt leave(UndoOnInterrupt::WriteBytes{out, "left"});
       {
         ConsoleWriteGuard writing;
         SendControlEvent(CTRL_CLOSE_EVENT);
         LetTheHandlerStart();
         _write(out, "drawn ", 6);
       }
       Sleep(kChildTimeoutMs / 3);
     },
     "drawn left"},
    // ...but not one that the user holds up (output paused): the file goes all the same,
    // and no bytes are written to a console that holds them back.
    {"a console write held up",
     [](int out) {
       auto files = NewFileSystem();
       auto file = files->CreateReplacement("qvsprdef.tmp");
       file->Write("half");
       UndoOnInterrupt leave(UndoOnInterrupt::WriteBytes{out, "left"});
       ConsoleWriteGuard writing;
       SendControlEvent(CTRL_CLOSE_EVENT);
       Sleep(kChildTimeoutMs / 3);
     },
     ""},
    // Once the undo has run, the program's thread must not make a temporary file again
    // before the end.
    {"the file created after the undo",
     [](int out) {
       SetConsoleCtrlHandler(EndSlowly, TRUE);
       auto files = NewFileSystem();
       UndoOnInterrupt told(UndoOnInterrupt::WriteBytes{out, "undone"});
       SendControlEvent(CTRL_BREAK_EVENT);
       AwaitUndo(out, 6);
       auto file = files->CreateReplacement("qvsprdef.tmp");
       file->Write("half");
       Sleep(kChildTimeoutMs / 3);
     },
     "undone"},
    // A replacement being written is removed when the program is interrupted.
    {"the file being written",
     [](int out) {
       auto files = NewFileSystem();
       auto file = files->CreateReplacement("qvsprdef.tmp");
       file->Write("half");
       UndoOnInterrupt told(UndoOnInterrupt::WriteBytes{out, "written"});
       SendControlEvent(CTRL_BREAK_EVENT);
       Sleep(kChildTimeoutMs / 3);
     },
     "written"},
    // The view's Leave lets its last undo go while it holds the lock; a handler already
    // waiting for that lock must not keep the undo's removal waiting in turn.
    {"the last undo goes while the handler waits",
     [](int out) {
       std::optional<UndoOnInterrupt> leave;
       leave.emplace(UndoOnInterrupt::WriteBytes{out, "left"});
       {
         InterruptLock leaving;
         SendControlEvent(CTRL_BREAK_EVENT);
         LetTheHandlerStart();
         leave.reset();
       }
       Sleep(kChildTimeoutMs / 3);
     },
     ""},
};

// The child's side: run by RunChild below, never on its own.
TEST(UndoOnInterruptChild, DISABLED_Run) {
  wchar_t name[128] = {};
  ASSERT_NE(GetEnvironmentVariableW(kCaseVariable, name, 128), 0u);
  for (const Case& c : kCases) {
    if (WideFromUtf8(c.name) != name) continue;
    const int out = _wopen(L"undo.txt", _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IWRITE);
    if (out < 0) std::_Exit(2);
    c.body(out);
    std::_Exit(kSurvived);
  }
  FAIL() << "no such case";
}

struct ChildEnd {
  bool ended = false;  // within the time allowed
  DWORD exit_code = 0;
};

// Runs case `name` in a child whose current directory is `dir`.
ChildEnd RunChild(const std::string& name, const std::string& dir) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command_line = std::wstring(L"\"") + self +
                              L"\" --gtest_filter=UndoOnInterruptChild.DISABLED_Run"
                              L" --gtest_also_run_disabled_tests";
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  ScopedHandle null(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                                nullptr));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = startup.hStdOutput = startup.hStdError = null.get();
  PROCESS_INFORMATION info{};
  SetEnvironmentVariableW(kCaseVariable, WideFromUtf8(name).c_str());
  const bool started = CreateProcessW(self, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      WideFromUtf8(dir).c_str(), &startup, &info);
  SetEnvironmentVariableW(kCaseVariable, nullptr);
  ChildEnd end;
  if (!started) {
    ADD_FAILURE() << "CreateProcessW: error " << GetLastError();
    return end;
  }
  ScopedHandle process(info.hProcess), thread(info.hThread);
  end.ended = WaitForSingleObject(process.get(), kChildTimeoutMs) == WAIT_OBJECT_0;
  if (!end.ended) {
    TerminateProcess(process.get(), 1);
    WaitForSingleObject(process.get(), INFINITE);
  }
  GetExitCodeProcess(process.get(), &end.exit_code);
  return end;
}

TEST(UndoOnInterruptWin32Test, ControlEventUndoesNewestFirstThenEndsTheProgram) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    testing::TempDir kit;
    const ChildEnd end = RunChild(c.name, kit.path());
    EXPECT_TRUE(end.ended) << "the child hung";
    EXPECT_TRUE(end.exit_code == kControlCExit || end.exit_code == 0) << end.exit_code;
    EXPECT_EQ(testing::Exists(kit / "undo.txt") ? testing::ReadFile(kit / "undo.txt") : "(none)",
              c.expected);
    for (const auto& entry : std::filesystem::directory_iterator(WideFromUtf8(kit.path()))) {
      EXPECT_EQ(entry.path().filename().wstring().rfind(L"qvsprdef", 0), std::wstring::npos);
    }
  }
}

}  // namespace
}  // namespace qv
