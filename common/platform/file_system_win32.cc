#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/platform/file_system.h"
#include "common/platform/output_buffer.h"
#include "common/platform/replacement_file_win32.h"
#include "common/platform/undo_on_interrupt.h"
#include "common/platform/win32_directory.h"
#include "common/platform/win32_error.h"
#include "common/platform/win32_handle.h"
#include "common/platform/win32_interrupt_lock.h"
#include "common/platform/win32_read_only.h"
#include "common/platform/win32_text.h"
#include "common/runtime/run_time_error.h"

namespace qv {
namespace {

// The engine and a user's editor may have the kit's files open while a program works.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A reparse point is opened itself, never followed.
constexpr DWORD kOpenFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
// ReadFile and WriteFile take at most a DWORD at once.
constexpr std::size_t kMaxTransfer = 1u << 30;

RunTimeError NotAFile(const std::string& name) {
  return RunTimeError(ErrorCode::kPathFileAccessError, name + ": not a regular file");
}

// Refuses an existing entry that is not a plain file before anything opens it, so a
// directory, a link or a junction is never opened.
void RequirePlainIfPresent(const Win32Directory& dir, const std::wstring& path,
                           const std::string& name) {
  if (auto entry = dir.Attributes(path);
      entry && !IsPlainFile(entry->data.dwFileAttributes, entry->reparse_tag)) {
    throw NotAFile(name);
  }
}

// Checks the opened file itself, which closes the gap between the test above and the open.
ScopedHandle RequirePlainOpen(ScopedHandle handle, const std::string& name) {
  if (!IsPlainFile(handle.get())) throw NotAFile(name);
  return handle;
}

bool SameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION first, second;
  return GetFileInformationByHandle(a, &first) && GetFileInformationByHandle(b, &second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

// Opens the entry at `path` itself, not following a reparse point. An invalid handle with
// the error in GetLastError when it cannot be opened.
ScopedHandle Open(const std::wstring& path, DWORD access, DWORD disposition,
                  const std::string& name) {
  ScopedHandle handle(
      CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition, kOpenFlags, nullptr));
  FILE_ATTRIBUTE_TAG_INFO info;
  if (!handle.valid() ||
      !GetFileInformationByHandleEx(handle.get(), FileAttributeTagInfo, &info, sizeof info) ||
      !(info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
      IsLinkOrSpecialReparseTag(info.ReparseTag)) {
    return handle;
  }
  // A deduplicated or cloud file opened as its reparse point shows the driver's stub, not
  // its data: it is opened again through the driver, and taken only if that is still the
  // same file (the name may have been made a link in between).
  ScopedHandle data(CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!data.valid()) {
    const DWORD error = GetLastError();
    handle.Reset();
    SetLastError(error);
    return data;
  }
  if (!SameFile(handle.get(), data.get())) throw NotAFile(name);
  return data;
}

OVERLAPPED At(std::int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return at;
}

// Writes all of `bytes` at the file's position, or at `offset` when given.
void WriteAll(HANDLE handle, std::string_view bytes, const std::string& name,
              std::int64_t* offset) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min(bytes.size(), kMaxTransfer));
    OVERLAPPED at = offset ? At(*offset) : OVERLAPPED{};
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), chunk, &written, offset ? &at : nullptr)) {
      throw WindowsError(GetLastError(), name);
    }
    if (written == 0) throw RunTimeError(ErrorCode::kDiskFull, name);
    bytes.remove_prefix(written);
    if (offset) *offset += written;
  }
}

// Runs `operation` (a Windows error code back, ERROR_SUCCESS when done) on the entry at
// `path`, again after clearing the entry's read-only attribute when it refused for that: a
// file's own attributes do not keep it from being replaced or removed, as on POSIX. Should
// it still fail, the attribute is put back.
DWORD IgnoringReadOnly(const std::wstring& path, const std::function<DWORD()>& operation) {
  const DWORD error = operation();
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (error != ERROR_ACCESS_DENIED || attributes == INVALID_FILE_ATTRIBUTES ||
      !(attributes & FILE_ATTRIBUTE_READONLY) || !SetReadOnly(path, false)) {
    return error;
  }
  const DWORD again = operation();
  if (again != ERROR_SUCCESS) SetReadOnly(path, true);
  return again;
}

// How many names the file open as `handle` has (`name`: the name it was opened by).
std::int64_t LinksOf(const ScopedHandle& handle, const std::string& name) {
  if (!handle.valid()) throw RunTimeError(ErrorCode::kBadFileNameOrNumber, name + ": not open");
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle.get(), &info)) throw WindowsError(GetLastError(), name);
  return static_cast<std::int64_t>(info.nNumberOfLinks);
}

class Win32InputFile : public InputFile {
 public:
  Win32InputFile(ScopedHandle handle, std::string name)
      : handle_(std::move(handle)), name_(std::move(name)) {}

  std::size_t Read(std::span<char> buffer) override {
    if (!handle_.valid()) throw RunTimeError(ErrorCode::kBadFileNameOrNumber, name_ + ": not open");
    DWORD read = 0;
    const DWORD chunk = static_cast<DWORD>(std::min(buffer.size(), kMaxTransfer));
    if (!ReadFile(handle_.get(), buffer.data(), chunk, &read, nullptr)) {
      throw WindowsError(GetLastError(), name_);
    }
    return read;
  }

  std::int64_t Length() override {
    LARGE_INTEGER size;
    if (!handle_.valid()) throw RunTimeError(ErrorCode::kBadFileNameOrNumber, name_ + ": not open");
    if (!GetFileSizeEx(handle_.get(), &size)) throw WindowsError(GetLastError(), name_);
    return size.QuadPart;
  }

  std::int64_t Links() override { return LinksOf(handle_, name_); }

  void Close() noexcept override { handle_.Reset(); }

 private:
  ScopedHandle handle_;
  std::string name_;
};

// The replacement of `target_`, written under its temporary name `name_`.
class Win32OutputFile : public OutputFile {
 public:
  Win32OutputFile(ScopedHandle handle, std::wstring directory, std::string name, std::string target,
                  std::unique_ptr<UndoOnInterrupt> remove)
      : handle_(std::move(handle)),
        directory_(std::move(directory)),
        name_(std::move(name)),
        target_(std::move(target)),
        remove_(std::move(remove)) {}
  ~Win32OutputFile() override {
    if (handle_.valid()) RemoveOwnTemporary(handle_.get());
  }

  void Write(std::string_view bytes) override {
    if (!handle_.valid()) throw RunTimeError(ErrorCode::kBadFileNameOrNumber, name_ + ": not open");
    buffer_.Append(bytes,
                   [this](std::string_view out) { WriteAll(handle_.get(), out, name_, nullptr); });
  }

  void Close() override {
    if (!handle_.valid()) return;
    ScopedHandle handle = std::move(handle_);
    try {
      buffer_.Drain([&](std::string_view out) { WriteAll(handle.get(), out, name_, nullptr); });
      // Renamed into place only once it is on the disk.
      if (!FlushFileBuffers(handle.get())) throw WindowsError(GetLastError(), name_);
      // The sprite file is made afresh by every run: one left read-only is replaced all the
      // same.
      if (const DWORD error = IgnoringReadOnly(directory_ + WideFromUtf8(target_), [&] {
            return PutTemporaryInPlace(handle.get(), directory_, name_, target_);
          })) {
        throw WindowsError(error, name_ + " -> " + target_);
      }
    } catch (...) {
      RemoveOwnTemporary(handle.get());
      remove_.reset();
      throw;
    }
    remove_.reset();
    // The lock goes with the handle, after the rename: until then the file is this run's.
    // In place and durable, the file can lose nothing to what the close says.
    handle.Reset();
  }

 private:
  ScopedHandle handle_;
  std::wstring directory_;
  std::string name_;
  std::string target_;
  std::unique_ptr<UndoOnInterrupt> remove_;  // removes the temporary file if interrupted
  OutputBuffer buffer_;
};

class Win32RandomFile : public RandomFile {
 public:
  // `read_only_cause`: why the file was opened for reading only; empty when it is writable.
  Win32RandomFile(ScopedHandle handle, std::string name, std::string read_only_cause)
      : handle_(std::move(handle)),
        name_(std::move(name)),
        read_only_cause_(std::move(read_only_cause)) {}

  std::size_t ReadAt(std::int64_t offset, std::span<char> buffer) override {
    if (!handle_.valid()) throw RunTimeError(ErrorCode::kBadFileNameOrNumber, name_ + ": not open");
    std::size_t done = 0;
    while (done < buffer.size()) {
      OVERLAPPED at = At(offset + static_cast<std::int64_t>(done));
      const DWORD chunk = static_cast<DWORD>(std::min(buffer.size() - done, kMaxTransfer));
      DWORD read = 0;
      if (!ReadFile(handle_.get(), buffer.data() + done, chunk, &read, &at)) {
        const DWORD error = GetLastError();
        if (error == ERROR_HANDLE_EOF) break;
        throw WindowsError(error, name_);
      }
      if (read == 0) break;
      done += read;
    }
    return done;
  }

  void WriteAt(std::int64_t offset, std::string_view bytes) override {
    if (!handle_.valid()) throw RunTimeError(ErrorCode::kBadFileNameOrNumber, name_ + ": not open");
    if (!read_only_cause_.empty()) {
      throw RunTimeError(ErrorCode::kPathFileAccessError,
                         name_ + ": opened for reading only (" + read_only_cause_ + ")");
    }
    WriteAll(handle_.get(), bytes, name_, &offset);
  }

  std::int64_t Links() override { return LinksOf(handle_, name_); }

  void Close() override {
    if (handle_.valid() && !handle_.Reset()) throw WindowsError(GetLastError(), name_);
  }

 private:
  ScopedHandle handle_;
  std::string name_;
  std::string read_only_cause_;
};

class Win32FileSystem : public FileSystem {
 public:
  std::unique_ptr<InputFile> OpenInput(std::string_view name) override {
    const std::string entry = dir_.Resolve(name);
    const std::wstring path = dir_.Path(entry);
    RequirePlainIfPresent(dir_, path, entry);
    ScopedHandle handle = Open(path, GENERIC_READ, OPEN_EXISTING, entry);
    if (!handle.valid()) throw WindowsError(GetLastError(), entry);
    return std::make_unique<Win32InputFile>(RequirePlainOpen(std::move(handle), entry), entry);
  }

  std::unique_ptr<OutputFile> CreateReplacement(std::string_view name) override {
    // The target in whatever case it stands in the kit; a name that is no plain file
    // name is refused.
    const std::string target = dir_.Resolve(name);
    std::unique_ptr<UndoOnInterrupt> remove;
    std::string temporary;
    DWORD error = ERROR_SUCCESS;
    ScopedHandle handle;
    {
      // An interruption is handled on a thread of its own while this one runs on: once it
      // has removed the temporary file it was told of, the file must not come back.
      InterruptLock lock;
      handle =
          CreateLockedTemporary(dir_.prefix(), target, temporary, error, [&](const std::string& n) {
            remove.reset();
            remove = std::make_unique<UndoOnInterrupt>(UndoOnInterrupt::RemoveFile{n});
          });
    }
    if (!handle.valid()) throw WindowsError(error, temporary.empty() ? target : temporary);
    return std::make_unique<Win32OutputFile>(RequirePlainOpen(std::move(handle), temporary),
                                             dir_.prefix(), temporary, target, std::move(remove));
  }

  std::unique_ptr<RandomFile> OpenRandom(std::string_view name, bool create) override {
    const std::string entry = dir_.Resolve(name);
    const std::wstring path = dir_.Path(entry);
    RequirePlainIfPresent(dir_, path, entry);
    std::string read_only_cause;
    ScopedHandle handle =
        Open(path, GENERIC_READ | GENERIC_WRITE, create ? OPEN_ALWAYS : OPEN_EXISTING, entry);
    const DWORD refused = handle.valid() ? ERROR_SUCCESS : GetLastError();
    if (refused == ERROR_ACCESS_DENIED || refused == ERROR_SHARING_VIOLATION) {
      // A read-only file, or one that another program lets others read but not write, is
      // still there to be read; a write says why it cannot be.
      read_only_cause = WindowsErrorText(refused);
      handle = Open(path, GENERIC_READ, OPEN_EXISTING, entry);
      // When reading fails too, the refusal decided, not the retry's error (an absent
      // file that could not be created is not "not found").
      if (!handle.valid()) throw WindowsError(refused, entry);
    }
    if (!handle.valid()) throw WindowsError(GetLastError(), entry);
    return std::make_unique<Win32RandomFile>(RequirePlainOpen(std::move(handle), entry), entry,
                                             std::move(read_only_cause));
  }

  void Delete(std::string_view name) override {
    const std::string entry = dir_.Resolve(name);
    const std::wstring path = dir_.Path(entry);
    if (const DWORD error = IgnoringReadOnly(path, [&] {
          return DeleteFileW(path.c_str()) ? DWORD{ERROR_SUCCESS} : GetLastError();
        })) {
      throw WindowsError(error, entry);
    }
  }

  std::optional<FileInfo> Stat(std::string_view name) override {
    const std::wstring path = dir_.Path(dir_.Resolve(name));
    const auto entry = dir_.Attributes(path);
    if (!entry) return std::nullopt;
    const WIN32_FILE_ATTRIBUTE_DATA& data = entry->data;
    const std::int64_t length =
        (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    FileInfo info{IsPlainFile(data.dwFileAttributes, entry->reparse_tag), length};
    if (info.regular) {
      // The link count needs the file itself, opened for its attributes only.
      ScopedHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                    OPEN_EXISTING, kOpenFlags, nullptr));
      BY_HANDLE_FILE_INFORMATION by_handle;
      if (file.valid() && GetFileInformationByHandle(file.get(), &by_handle)) {
        info.links = by_handle.nNumberOfLinks;
      }
    }
    return info;
  }

 private:
  Win32Directory dir_;
};

}  // namespace

// Through the wide-character API. A name that is a device (CON, NUL, COM1, ...) fails with
// 64, as does a drive; reparse points (symbolic links, junctions) count as entries that are
// no regular file.
std::unique_ptr<FileSystem> NewFileSystem() { return std::make_unique<Win32FileSystem>(); }

}  // namespace qv
