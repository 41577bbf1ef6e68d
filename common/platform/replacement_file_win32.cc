#include "common/platform/replacement_file_win32.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "common/platform/replacement_file.h"
#include "common/platform/win32_error.h"
#include "common/platform/win32_text.h"

namespace qv {
namespace {

constexpr int kTries = 100;
// The byte locked to say that a live process writes the file: far beyond any length it
// reaches, so the lock never stands in the way of its own writes.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

std::uint64_t NextSeed() {
  static std::uint64_t count = 0;
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return (static_cast<std::uint64_t>(GetCurrentProcessId()) << 40) ^
         static_cast<std::uint64_t>(now.QuadPart) ^ (++count << 20);
}

bool Lock(HANDLE handle, DWORD flags) {
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  return LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | flags, 0, 1, 0, &at) != 0;
}

bool DeletePending(HANDLE handle) {
  FILE_STANDARD_INFO info{};
  return !GetFileInformationByHandleEx(handle, FileStandardInfo, &info, sizeof info) ||
         info.DeletePending;
}

bool MarkForDeletion(HANDLE handle) {
  FILE_DISPOSITION_INFO disposition{TRUE};
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                    sizeof disposition) != 0;
}

// Removes each temporary file of `target` whose writer is gone: the lock is free only then.
void RemoveStaleTemporaries(const std::wstring& directory, std::string_view target) {
  WIN32_FIND_DATAW found;
  const std::wstring pattern = directory + WideFromUtf8(target) + L".*.new";
  HANDLE search =
      FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  std::vector<std::wstring> stale;
  do {
    if (IsTemporaryNameOf(Utf8FromWide(found.cFileName), target)) {
      stale.emplace_back(found.cFileName);
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  for (const std::wstring& name : stale) {
    ScopedHandle file(CreateFileW((directory + name).c_str(), GENERIC_READ | DELETE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (file.valid() && GetFileType(file.get()) == FILE_TYPE_DISK &&
        GetFileInformationByHandle(file.get(), &info) &&
        !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
        Lock(file.get(), LOCKFILE_FAIL_IMMEDIATELY)) {
      MarkForDeletion(file.get());
    }
  }
}

}  // namespace

ScopedHandle CreateLockedTemporary(const std::wstring& directory, std::string_view target,
                                   std::string& name, DWORD& error,
                                   const std::function<void(const std::string&)>& before_create) {
  RemoveStaleTemporaries(directory, target);
  for (int attempt = 0; attempt < kTries; ++attempt) {
    name = TemporaryNameFor(target, NextSeed());
    if (before_create) before_create(name);
    ScopedHandle handle(CreateFileW((directory + WideFromUtf8(name)).c_str(),
                                    GENERIC_READ | GENERIC_WRITE | DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle.valid()) {
      error = GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      return handle;
    }
    if (!Lock(handle.get(), 0)) {
      error = GetLastError();
      RemoveOwnTemporary(handle.get());
      return ScopedHandle();
    }
    // Between the creation and the lock another run may have taken the new file for a
    // killed run's and marked it for deletion: then this one starts again under a new name.
    if (!DeletePending(handle.get())) return handle;
  }
  error = ERROR_FILE_EXISTS;
  return ScopedHandle();
}

DWORD PutTemporaryInPlace(HANDLE handle, const std::wstring& directory, const std::string& name,
                          const std::string& target) {
  if (DeletePending(handle)) return ERROR_FILE_NOT_FOUND;
  // Renamed through its own handle, so that it is this very file that is put in place, in
  // one step: the old file or the new, never neither.
  const std::wstring to = directory + WideFromUtf8(target);
  const std::size_t bytes = to.size() * sizeof(wchar_t);
  std::vector<std::uint8_t> buffer(sizeof(FILE_RENAME_INFO) + bytes);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(bytes);
  std::copy(to.begin(), to.end(), rename->FileName);
  if (SetFileInformationByHandle(handle, FileRenameInfo, rename,
                                 static_cast<DWORD>(buffer.size()))) {
    // Renamed, the old file is gone and no failure can bring it back: a flush that fails
    // leaves the name to the system.
    FlushFileBuffers(handle);
    return ERROR_SUCCESS;
  }
  const DWORD error = GetLastError();
  // Where renaming a handle is not supported, by its name.
  if (MoveFileExW((directory + WideFromUtf8(name)).c_str(), to.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return ERROR_SUCCESS;
  }
  return error;
}

void RemoveOwnTemporary(HANDLE handle) { MarkForDeletion(handle); }

namespace {

class Win32ReplacementFile : public ReplacementFile {
 public:
  Win32ReplacementFile(std::FILE* file, HANDLE handle, std::wstring directory, std::string name,
                       std::string target)
      : file_(file),
        handle_(handle),
        directory_(std::move(directory)),
        name_(std::move(name)),
        target_(std::move(target)) {}
  ~Win32ReplacementFile() override {
    if (file_) {
      RemoveOwnTemporary(handle_);
      std::fclose(file_);
    }
  }

  std::FILE* stream() override { return file_; }

  std::variant<std::monostate, std::string> PutInPlace() override {
    if (!file_) return std::string("already closed");
    DWORD error = ERROR_SUCCESS;
    if (std::fflush(file_) != 0 || std::ferror(file_)) {
      error = ERROR_WRITE_FAULT;
    } else if (!FlushFileBuffers(handle_)) {
      error = GetLastError();
    } else {
      error = PutTemporaryInPlace(handle_, directory_, name_, target_);
    }
    std::FILE* file = file_;
    file_ = nullptr;
    if (error != ERROR_SUCCESS) {
      RemoveOwnTemporary(handle_);
      std::fclose(file);
      return WindowsErrorText(error);
    }
    // In place and durable: what the close says can no longer change that.
    std::fclose(file);
    return std::monostate{};
  }

 private:
  std::FILE* file_;
  HANDLE handle_;  // owned by file_
  std::wstring directory_;
  std::string name_;
  std::string target_;
};

}  // namespace

std::variant<std::unique_ptr<ReplacementFile>, std::string> NewReplacementFile(
    const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string directory = slash == std::string::npos ? ".\\" : path.substr(0, slash + 1);
  const std::string target = slash == std::string::npos ? path : path.substr(slash + 1);
  if (target.empty() || target == "." || target == "..") return std::string("not a file name");
  const std::wstring wide_directory = WideFromUtf8(directory);
  std::string name;
  DWORD error = ERROR_SUCCESS;
  ScopedHandle handle = CreateLockedTemporary(wide_directory, target, name, error, nullptr);
  if (!handle.valid()) return WindowsErrorText(error);
  const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle.get()), _O_BINARY);
  std::FILE* file = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
  if (!file) {
    RemoveOwnTemporary(handle.get());
    if (fd >= 0) {
      handle.Release();
      _close(fd);
    }
    return std::string("cannot open the file");
  }
  const HANDLE raw = handle.Release();
  return std::make_unique<Win32ReplacementFile>(file, raw, wide_directory, std::move(name), target);
}

}  // namespace qv
