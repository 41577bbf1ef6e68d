#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>

#include "common/platform/directory_posix.h"
#include "common/platform/file_system.h"
#include "common/platform/output_buffer.h"
#include "common/platform/replacement_file_posix.h"
#include "common/platform/undo_on_interrupt.h"
#include "common/platform/write_all_posix.h"
#include "common/runtime/run_time_error.h"

namespace qv {
namespace {

// No open ever follows a link, makes a terminal the program's own or waits for a FIFO's
// other end: an entry that is no regular file is opened at most for the instant it takes to
// look at it and close it again.
constexpr int kNoFollow = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// Data written since the last start of write-back; past this much the disk is set to work,
// so that the flush at Close finds little left to write.
constexpr std::int64_t kWriteBackStep = 8 << 20;

RunTimeError NotARegularFile(const std::string& entry) {
  return RunTimeError(ErrorCode::kPathFileAccessError, entry + ": not a regular file");
}

// A failed open of `entry`; the errors of a link, directory, FIFO or device under the name
// are told as what they are.
RunTimeError OpenError(int err, const std::string& entry) {
  if (err == ELOOP || err == EISDIR || err == ENXIO) return NotARegularFile(entry);
  return ErrorFromErrno(err, entry);
}

// The open file `fd` of `entry` as its open found it, which must be a regular file; the
// descriptor is closed when it is not.
struct stat RequireRegularOpen(int fd, const std::string& entry) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    throw NotARegularFile(entry);
  }
  return st;
}

class PosixInputFile : public InputFile {
 public:
  PosixInputFile(int fd, std::string name, const struct stat& st)
      : fd_(fd),
        name_(std::move(name)),
        length_(static_cast<std::int64_t>(st.st_size)),
        links_(static_cast<std::int64_t>(st.st_nlink)) {}
  ~PosixInputFile() override { Close(); }

  std::size_t Read(std::span<char> buffer) override {
    if (fd_ < 0) throw RunTimeError(ErrorCode::kBadFileNameOrNumber, name_ + ": not open");
    for (;;) {
      const ssize_t n = read(fd_, buffer.data(), buffer.size());
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) throw ErrorFromErrno(errno, name_);
    }
  }

  // The length that the open found: the file was looked at then, and is not again.
  std::int64_t Length() override {
    if (fd_ < 0) throw ErrorFromErrno(EBADF, name_);
    return length_;
  }

  // The names the open found, like the length: a name given since is not told.
  std::int64_t Links() override {
    if (fd_ < 0) throw ErrorFromErrno(EBADF, name_);
    return links_;
  }

  void Close() noexcept override {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  std::string name_;
  std::int64_t length_;
  std::int64_t links_;
};

// The replacement of `target_`, written under its temporary name `name_`.
class PosixOutputFile : public OutputFile {
 public:
  PosixOutputFile(int dir_fd, int fd, std::string name, std::string target,
                  std::unique_ptr<UndoOnInterrupt> remove)
      : dir_fd_(dir_fd),
        fd_(fd),
        name_(std::move(name)),
        target_(std::move(target)),
        remove_(std::move(remove)) {}
  ~PosixOutputFile() override {
    if (fd_ >= 0) Discard();
  }

  void Write(std::string_view bytes) override {
    if (fd_ < 0) throw RunTimeError(ErrorCode::kBadFileNameOrNumber, name_ + ": not open");
    buffer_.Append(bytes, [this](std::string_view out) { WriteOut(out); });
  }

  void Close() override {
    if (fd_ < 0) return;
    try {
      buffer_.Drain([this](std::string_view out) { WriteOut(out); });
      // Renamed into place only once it is on the disk.
      if (FlushFailed(FlushToDisk(fd_))) throw ErrorFromErrno(errno, name_);
      if (const int err = PutTemporaryInPlace(dir_fd_, fd_, name_, target_)) {
        throw ErrorFromErrno(err, name_ + " -> " + target_);
      }
    } catch (...) {
      Discard();
      throw;
    }
    // The lock goes with the descriptor, after the rename: until then the file is this
    // run's. In place and durable, the file can lose nothing to what the close says.
    close(fd_);
    fd_ = -1;
    remove_.reset();
  }

 private:
  void Discard() {
    RemoveOwnTemporary(dir_fd_, fd_, name_);
    close(fd_);
    fd_ = -1;
    remove_.reset();
  }

  void WriteOut(std::string_view bytes) {
    if (const int err = WriteAll(fd_, bytes)) throw ErrorFromErrno(err, name_);
    written_ += static_cast<std::int64_t>(bytes.size());
    if (written_ - written_back_ >= kWriteBackStep) StartWriteBack();
  }

  // Has the system start writing the bytes written since the last call to the disk, without
  // waiting for it. Where there is no such call the flush at Close does all the writing: a
  // flush every few megabytes instead would stop the run each time until the disk is done.
  void StartWriteBack() {
#ifdef SYNC_FILE_RANGE_WRITE
    if (write_back_ &&
        sync_file_range(fd_, written_back_, written_ - written_back_, SYNC_FILE_RANGE_WRITE) != 0) {
      // A file system without it loses nothing; a failing disk is this write's failure.
      if (errno != EINVAL && errno != ENOSYS && errno != ESPIPE && errno != EOPNOTSUPP) {
        throw ErrorFromErrno(errno, name_);
      }
      write_back_ = false;
    }
#endif
    written_back_ = written_;
  }

  int dir_fd_;
  int fd_;
  std::string name_;
  std::string target_;
  std::unique_ptr<UndoOnInterrupt> remove_;  // removes the temporary file if interrupted
  OutputBuffer buffer_;
  std::int64_t written_ = 0;       // bytes handed to the system
  std::int64_t written_back_ = 0;  // of those, the ones whose write-back has been started
  bool write_back_ = true;         // false once the file system has refused it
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
    while (!bytes.empty()) {
      const ssize_t n = pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw ErrorFromErrno(errno, name_);
      if (n == 0) throw RunTimeError(ErrorCode::kDiskFull, name_);
      bytes.remove_prefix(static_cast<std::size_t>(n));
      offset += n;
    }
  }

  std::int64_t Links() override {
    if (fd_ < 0) throw RunTimeError(ErrorCode::kBadFileNameOrNumber, name_ + ": not open");
    struct stat st;
    if (fstat(fd_, &st) != 0) throw ErrorFromErrno(errno, name_);
    return static_cast<std::int64_t>(st.st_nlink);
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
    PosixDirectory::RequirePlainName(name);
    std::string entry;
    const int fd = dir_.OnEntry(
        name, entry, [&](const char* n) { return openat(dir_.fd(), n, O_RDONLY | kNoFollow); });
    if (fd < 0) throw OpenError(errno, entry);
    return std::make_unique<PosixInputFile>(fd, entry, RequireRegularOpen(fd, entry));
  }

  std::unique_ptr<OutputFile> CreateReplacement(std::string_view name) override {
    // The target in whatever case it stands in the kit.
    const std::string target = dir_.Resolve(name);
    std::unique_ptr<UndoOnInterrupt> remove;
    std::string temporary;
    // Told first: a signal between the creation and the telling would leave the file.
    const int fd = CreateLockedTemporary(dir_.fd(), target, temporary, [&](const std::string& n) {
      remove.reset();
      remove = std::make_unique<UndoOnInterrupt>(UndoOnInterrupt::RemoveFile{n});
    });
    if (fd < 0) throw ErrorFromErrno(errno, temporary.empty() ? target : temporary);
    return std::make_unique<PosixOutputFile>(dir_.fd(), fd, temporary, target, std::move(remove));
  }

  std::unique_ptr<RandomFile> OpenRandom(std::string_view name, bool create) override {
    PosixDirectory::RequirePlainName(name);
    std::string entry;
    const auto open_as = [&](const char* n, int flags) {
      return openat(dir_.fd(), n, flags | kNoFollow, 0666);
    };
    int fd = dir_.OnEntry(name, entry, [&](const char* n) { return open_as(n, O_RDWR); });
    if (fd < 0 && errno == ENOENT && create) fd = open_as(entry.c_str(), O_RDWR | O_CREAT);
    bool writable = true;
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
      // When reading fails too, the refusal decided, not the retry's error (an absent
      // file that could not be created is not "not found").
      const int refused = errno;
      writable = false;
      fd = open_as(entry.c_str(), O_RDONLY);
      if (fd < 0) errno = refused;
    }
    if (fd < 0) throw OpenError(errno, entry);
    RequireRegularOpen(fd, entry);
    return std::make_unique<PosixRandomFile>(fd, entry, writable);
  }

  void Delete(std::string_view name) override {
    PosixDirectory::RequirePlainName(name);
    std::string entry;
    if (dir_.OnEntry(name, entry, [&](const char* n) { return unlinkat(dir_.fd(), n, 0); }) != 0) {
      // A directory is refused as DOS refused it, with the system's own cause.
      if (errno == EISDIR) throw ErrorFromErrno(ErrorCode::kPermissionDenied, EISDIR, entry);
      throw ErrorFromErrno(errno, entry);
    }
  }

  std::optional<FileInfo> Stat(std::string_view name) override {
    PosixDirectory::RequirePlainName(name);
    std::string entry;
    struct stat st;
    if (dir_.OnEntry(name, entry, [&](const char* n) {
          return fstatat(dir_.fd(), n, &st, AT_SYMLINK_NOFOLLOW);
        }) != 0) {
      if (errno == ENOENT) return std::nullopt;
      throw ErrorFromErrno(errno, entry);
    }
    return FileInfo{S_ISREG(st.st_mode), static_cast<std::int64_t>(st.st_size),
                    static_cast<std::int64_t>(st.st_nlink)};
  }

 private:
  PosixDirectory dir_;
};

}  // namespace

std::unique_ptr<FileSystem> NewFileSystem() { return std::make_unique<PosixFileSystem>(); }

}  // namespace qv
