/*
 * Implements the program's file operations on POSIX descriptors, with each name first resolved to
 * an entry of one directory and then used relative to that directory's descriptor. The file system
 * object opens an entry, checks that it is a regular file and hands the descriptor to a file
 * object, which owns it from then on. Sequential output is gathered in a buffer and reaches the
 * disk for certain only through Close, whereas access by position goes straight to the kernel.
 * System failures are thrown as errors built from errno, and a descriptor of -1 marks a closed
 * file.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "common/file_system.h"
#include "common/posix_directory.h"
#include "common/run_time_error.h"

namespace qv {
namespace {

// O_NOFOLLOW makes the open fail when the entry is a symbolic link, and O_NONBLOCK keeps it from
// hanging on a FIFO that appears after the check by name.
constexpr int kNoFollow = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// Refuses an existing entry that is not a regular file before anything opens it, so a
// FIFO or a device is never opened (an open could block or have effects of its own).
void RequireRegularIfPresent(const PosixDirectory& dir, const std::string& entry) {
  // An absent entry passes, which leaves the open that follows to create it or report it.
  if (auto st = dir.StatEntry(entry); st && !S_ISREG(st->st_mode)) {
    throw RunTimeError(ErrorCode::kPathFileAccessError, entry + ": not a regular file");
  }
}

// Checks the opened file itself, which closes the gap between the test above and the open.
int RequireRegularOpen(int fd, const std::string& entry) {
  // Closes the descriptor itself before throwing, because no file object owns it yet; on success
  // it is returned unchanged for the caller to wrap.
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    throw RunTimeError(ErrorCode::kPathFileAccessError, entry + ": not a regular file");
  }
  return fd;
}

class PosixInputFile : public InputFile {
 public:
  PosixInputFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~PosixInputFile() override { Close(); }

  std::size_t Read(std::span<char> buffer) override {
    if (fd_ < 0) throw RunTimeError(ErrorCode::kBadFileNameOrNumber, name_ + ": not open");
    for (;;) {
      const ssize_t n = read(fd_, buffer.data(), buffer.size());
      // The count may be smaller than the buffer, and 0 means the end of the file.
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) throw ErrorFromErrno(errno, name_);
    }
  }

  std::int64_t Length() override {
    struct stat st;
    // With a closed file fstat is never called and errno would be stale, so EBADF is supplied
    // instead.
    if (fd_ < 0 || fstat(fd_, &st) != 0) throw ErrorFromErrno(fd_ < 0 ? EBADF : errno, name_);
    return st.st_size;
  }

  void Close() override {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  std::string name_;
};

class PosixOutputFile : public OutputFile {
 public:
  PosixOutputFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {
    buffer_.reserve(kBufferSize);
  }
  // Closing here does not flush: bytes still in the buffer are dropped unless Close ran first.
  ~PosixOutputFile() override {
    if (fd_ >= 0) close(fd_);
  }

  void Write(std::string_view bytes) override {
    if (fd_ < 0) throw RunTimeError(ErrorCode::kBadFileNameOrNumber, name_ + ": not open");
    // Flushing before a piece that would not fit keeps the bytes in order. With 65,000 bytes held,
    // a write of 1,000 would make 66,000, over 65,536, so the 65,000 go out first. A piece of
    // 65,536 or more then bypasses the buffer.
    if (buffer_.size() + bytes.size() > kBufferSize) Flush();
    if (bytes.size() >= kBufferSize) {
      WriteOut(bytes);
    } else {
      buffer_.append(bytes);
    }
  }

  void Close() override {
    if (fd_ < 0) return;
    const int fd = fd_;
    try {
      Flush();
      // The file is renamed into place by its caller; it must be on the disk first.
      if (fsync(fd) != 0 && errno != EINVAL && errno != EROFS) throw ErrorFromErrno(errno, name_);
    } catch (...) {
      close(fd);
      fd_ = -1;
      throw;
    }
    // Cleared before the close, so that neither a second Close nor the destructor closes a number
    // that may by then belong to another file.
    fd_ = -1;
    if (close(fd) != 0 && errno != EINTR) throw ErrorFromErrno(errno, name_);
  }

 private:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  void Flush() {
    WriteOut(buffer_);
    buffer_.clear();
  }

  void WriteOut(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = write(fd_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        throw ErrorFromErrno(errno, name_);
      }
      // Without this a write that takes nothing would repeat forever.
      if (n == 0) throw RunTimeError(ErrorCode::kDiskFull, name_);
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  int fd_;
  std::string name_;
  std::string buffer_;
};

class PosixRandomFile : public RandomFile {
 public:
  PosixRandomFile(int fd, std::string name, bool writable)
      : fd_(fd), name_(std::move(name)), writable_(writable) {}
  ~PosixRandomFile() override {
    if (fd_ >= 0) close(fd_);
  }

  std::size_t ReadAt(std::int64_t offset, std::span<char> buffer) override {
    if (fd_ < 0) throw RunTimeError(ErrorCode::kBadFileNameOrNumber, name_ + ": not open");
    // Repeats short reads until the buffer is full or the file ends. For 8 bytes at offset 6 of a
    // 10-byte file, the first pread gives 4, the next, at offset 10, gives 0, and 4 is returned.
    std::size_t done = 0;
    while (done < buffer.size()) {
      const ssize_t n = pread(fd_, buffer.data() + done, buffer.size() - done,
                              static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw ErrorFromErrno(errno, name_);
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  void WriteAt(std::int64_t offset, std::string_view bytes) override {
    if (fd_ < 0) throw RunTimeError(ErrorCode::kBadFileNameOrNumber, name_ + ": not open");
    if (!writable_) {
      throw RunTimeError(ErrorCode::kPathFileAccessError, name_ + ": opened for reading only");
    }
    // After a partial write both the view and the offset move on: if 60 of 100 bytes at offset
    // 1000 are taken, the other 40 go to 1060. Writing past the end extends the file, and the gap
    // reads as zero bytes.
    while (!bytes.empty()) {
      const ssize_t n = pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw ErrorFromErrno(errno, name_);
      if (n == 0) throw RunTimeError(ErrorCode::kDiskFull, name_);
      bytes.remove_prefix(static_cast<std::size_t>(n));
      offset += n;
    }
  }

  void Close() override {
    if (fd_ < 0) return;
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0 && errno != EINTR) throw ErrorFromErrno(errno, name_);
  }

 private:
  int fd_;
  std::string name_;
  bool writable_;
};

class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<InputFile> OpenInput(std::string_view name) override {
    const std::string entry = dir_.Resolve(name);
    RequireRegularIfPresent(dir_, entry);
    const int fd = openat(dir_.fd(), entry.c_str(), O_RDONLY | kNoFollow);
    if (fd < 0) throw ErrorFromErrno(errno, entry);
    return std::make_unique<PosixInputFile>(RequireRegularOpen(fd, entry), entry);
  }

  std::unique_ptr<OutputFile> CreateNewOutput(std::string_view name) override {
    const std::string entry = dir_.Resolve(name);
    // O_EXCL fails on any existing entry, even a dangling link, so no check by name is needed
    // beforehand.
    const int fd = openat(dir_.fd(), entry.c_str(), O_WRONLY | O_CREAT | O_EXCL | kNoFollow, 0666);
    if (fd < 0) throw ErrorFromErrno(errno, entry);
    // Writes must block normally once the file is open.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::make_unique<PosixOutputFile>(RequireRegularOpen(fd, entry), entry);
  }

  std::unique_ptr<RandomFile> OpenRandom(std::string_view name, bool create) override {
    const std::string entry = dir_.Resolve(name);
    RequireRegularIfPresent(dir_, entry);
    const int flags = kNoFollow | (create ? O_CREAT : 0);
    bool writable = true;
    int fd = openat(dir_.fd(), entry.c_str(), O_RDWR | flags, 0666);
    // Only a refusal of write access leads to the read-only attempt, which drops O_CREAT so that
    // it can never create a file. The object remembers the outcome and refuses WriteAt.
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
      writable = false;
      fd = openat(dir_.fd(), entry.c_str(), O_RDONLY | (flags & ~O_CREAT));
    }
    if (fd < 0) throw ErrorFromErrno(errno, entry);
    return std::make_unique<PosixRandomFile>(RequireRegularOpen(fd, entry), entry, writable);
  }

  void Delete(std::string_view name) override {
    const std::string entry = dir_.Resolve(name);
    if (unlinkat(dir_.fd(), entry.c_str(), 0) != 0) {
      // Linux reports EISDIR for unlinking a directory; it is passed on as a denied access.
      throw ErrorFromErrno(errno == EISDIR ? EACCES : errno, entry);
    }
  }

  void Rename(std::string_view from, std::string_view to) override {
    const std::string source = dir_.Resolve(from);
    const std::string target = dir_.Resolve(to);
    // An existing target is replaced in one step, so its name never goes missing in between.
    if (renameat(dir_.fd(), source.c_str(), dir_.fd(), target.c_str()) != 0) {
      throw ErrorFromErrno(errno, source + " -> " + target);
    }
    // The new name must survive a stop of the machine as well as the file's bytes.
    fsync(dir_.fd());
  }

  std::optional<FileInfo> Stat(std::string_view name) override {
    const std::string entry = dir_.Resolve(name);
    const auto st = dir_.StatEntry(entry);
    if (!st) return std::nullopt;
    return FileInfo{S_ISREG(st->st_mode), static_cast<std::int64_t>(st->st_size)};
  }

 private:
  PosixDirectory dir_;
};

}  // namespace

std::unique_ptr<FileSystem> NewPosixFileSystem() { return std::make_unique<PosixFileSystem>(); }

}  // namespace qv
