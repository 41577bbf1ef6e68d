// The end-to-end runner on Windows: programs started with CreateProcessW, as a console
// program starts them, with pipes for their standard streams.

#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <thread>

#include "common/platform/win32_handle.h"
#include "common/platform/win32_text.h"
#include "tests/e2e/program_runner.h"

namespace qv::e2e {
namespace {

// Starts a program with redirected standard streams, waits for it and gathers its exit code, peak
// memory and output. RunProgram and StartProgram both go through Input and Start: the first pipes
// the output to two reader threads and waits itself, the second sends it to NUL and parks the
// process handle in Running, where WaitProgram finds it by pid. After a start, RunProgram must
// close its own copies of the child's pipe ends before it joins the readers, or they would wait
// forever.
constexpr DWORD kTimeoutMs = 60'000;

// One argument as the C runtime of the program will take it apart again.
std::wstring Quoted(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows, so only then are they doubled, with one more
    // to escape the quote. One backslash before a quote becomes 2 * 1 + 1 = 3; one before a letter
    // stays one.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  // Trailing backslashes come right before the closing quote and are doubled, or the last would
  // escape it and the next argument would run into this one.
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

// PATH and SystemRoot of the tester (Windows needs them to start anything), then `env`.
std::wstring EnvironmentBlock(const std::vector<std::string>& env) {
  std::wstring block;
  for (const wchar_t* name : {L"PATH", L"SystemRoot"}) {
    // A variable the tester does not have is left out. Each setting ends in its own NUL, and the
    // one added at the return ends the whole block.
    if (const wchar_t* value = _wgetenv(name)) block += std::wstring(name) + L"=" + value + L'\0';
  }
  for (const auto& setting : env) block += WideFromUtf8(setting) + L'\0';
  return block + L'\0';
}

// Takes ownership of the raw handle, so callers pass the result of Release() and must not close it
// themselves.
ScopedHandle Inheritable(HANDLE handle) {
  SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return ScopedHandle(handle);
}

struct Pipe {
  ScopedHandle read, write;
};

// Both ends start out not inheritable, and callers mark just the end the child needs. A child that
// inherited the writing end of its own standard input would never see that input end.
Pipe NewPipe() {
  HANDLE read, write;
  if (!CreatePipe(&read, &write, nullptr, 0)) throw std::runtime_error("CreatePipe");
  return {ScopedHandle(read), ScopedHandle(write)};
}

// The thread appends to `into` until the last writing end of the pipe is closed. The string must
// outlive the thread and stay untouched until the join.
std::thread Collect(HANDLE from, std::string& into) {
  return std::thread([from, &into] {
    char buffer[65536];
    DWORD n = 0;
    while (::ReadFile(from, buffer, sizeof buffer, &n, nullptr) && n > 0) into.append(buffer, n);
  });
}

struct Started {
  ScopedHandle process;
  DWORD pid;
};

Started Start(const std::string& binary, const std::string& dir, const RunOptions& o, HANDLE in,
              HANDLE out, HANDLE err) {
  if (o.unprivileged || o.file_size_limit) {
    throw std::runtime_error("an unprivileged run or a file size limit is POSIX only");
  }
  std::wstring command_line = Quoted(WideFromUtf8(binary));
  for (const auto& argument : o.args) command_line += L" " + Quoted(WideFromUtf8(argument));
  std::wstring environment = EnvironmentBlock(o.env);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION info{};
  // Under load Wine now and then fails a start with its internal error (1359) before the
  // program exists; a start that fails so is tried again a few times, anything else not.
  for (int attempt = 1;; ++attempt) {
    if (CreateProcessW(WideFromUtf8(binary).c_str(), command_line.data(), nullptr, nullptr, TRUE,
                       CREATE_UNICODE_ENVIRONMENT, environment.data(), WideFromUtf8(dir).c_str(),
                       &startup, &info)) {
      break;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_INTERNAL_ERROR || attempt == 5) {
      throw std::runtime_error("CreateProcessW " + binary + ": error " + std::to_string(error));
    }
    Sleep(50);
  }
  CloseHandle(info.hThread);
  return {ScopedHandle(info.hProcess), info.dwProcessId};
}

// Standard input: NUL, or a pipe that holds `input` and is then closed.
ScopedHandle Input(const RunOptions& o, ScopedHandle* writer) {
  if (o.input.empty()) {
    // Here the handle is made inheritable on opening. `writer` stays empty, which tells the caller
    // that there is nothing to feed.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return ScopedHandle(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inherit, OPEN_EXISTING, 0, nullptr));
  }
  Pipe pipe = NewPipe();
  *writer = std::move(pipe.write);
  return Inheritable(pipe.read.Release());
}

// Waits for the end and reads the result from the handle, which stays usable after the process has
// ended. The output fields stay empty for the caller to fill.
RunResult Finish(HANDLE process) {
  RunResult result;
  if (WaitForSingleObject(process, kTimeoutMs) != WAIT_OBJECT_0) {
    TerminateProcess(process, 1);  // it hung: the test fails on the result
    WaitForSingleObject(process, INFINITE);
  }
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  // Windows codes are unsigned, so a crash shows as a negative status: 0xC0000005 becomes
  // -1073741819.
  result.exit_status = static_cast<int>(code);
  PROCESS_MEMORY_COUNTERS memory{};
  if (GetProcessMemoryInfo(process, &memory, sizeof memory)) {
    result.max_rss_kb = static_cast<long>(memory.PeakWorkingSetSize / 1024);
  }
  return result;
}

std::map<pid_t, ScopedHandle>& Running() {
  static std::map<pid_t, ScopedHandle> running;
  return running;
}

}  // namespace

RunResult RunProgram(const std::string& binary, const std::string& dir, const RunOptions& o) {
  ScopedHandle input_writer;
  ScopedHandle input = Input(o, &input_writer);
  Pipe out = NewPipe(), err = NewPipe();
  ScopedHandle out_write = Inheritable(out.write.Release());
  ScopedHandle err_write = Inheritable(err.write.Release());
  Started started = Start(binary, dir, o, input.get(), out_write.get(), err_write.get());
  // Only the child holds the writing ends now, so the readers see the end when it ends.
  out_write.Reset();
  err_write.Reset();
  input.Reset();
  std::string out_text, err_text;
  // The readers run before any input is written and before the wait, one for each stream. A child
  // that fills a pipe nobody drains would block and never end.
  std::thread out_reader = Collect(out.read.get(), out_text);
  std::thread err_reader = Collect(err.read.get(), err_text);
  if (input_writer.valid()) {
    DWORD written = 0;
    ::WriteFile(input_writer.get(), o.input.data(), static_cast<DWORD>(o.input.size()), &written,
                nullptr);
    // Closing the writer is what gives the child the end of its input; one that reads to the end
    // would otherwise hang until the timeout.
    input_writer.Reset();
  }
  RunResult result = Finish(started.process.get());
  // The texts belong to the reader threads until both joins are done, so they are moved only
  // afterwards.
  out_reader.join();
  err_reader.join();
  result.out = std::move(out_text);
  result.err = std::move(err_text);
  return result;
}

pid_t StartProgram(const std::string& binary, const std::string& dir, const RunOptions& o) {
  ScopedHandle input_writer;
  ScopedHandle input = Input(o, &input_writer);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  ScopedHandle null_out(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inherit, OPEN_EXISTING, 0, nullptr));
  Started started = Start(binary, dir, o, input.get(), null_out.get(), null_out.get());
  const auto pid = static_cast<pid_t>(started.pid);
  // The open handle keeps the exit code readable and the pid from being reused until WaitProgram
  // is called.
  Running()[pid] = std::move(started.process);
  return pid;
}

RunResult WaitProgram(pid_t pid) {
  auto found = Running().find(pid);
  if (found == Running().end()) throw std::runtime_error("no such program started");
  RunResult result = Finish(found->second.get());
  // Erasing closes the handle, so a second wait for the same pid throws.
  Running().erase(found);
  return result;
}

void AssembleKit(const std::string& dir) {
  // A copy of the kit that the build assembled with the stamped programs, its files
  // writable as a fresh copy of a distribution is.
  for (const auto& entry : std::filesystem::directory_iterator(QV_KIT_TEMPLATE)) {
    const auto target = std::filesystem::path(dir) / entry.path().filename();
    std::filesystem::copy_file(entry.path(), target,
                               std::filesystem::copy_options::overwrite_existing);
    SetFileAttributesW(target.wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

std::string VerifierBinary() { return QV_VERIFY_BIN; }
std::string DefinerBinary() { return QV_DEFINE_BIN; }

}  // namespace qv::e2e
