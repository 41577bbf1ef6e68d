#include "common/platform/replacement_file_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/platform/replacement_file.h"

namespace qv {
namespace {

constexpr int kTries = 100;

std::uint64_t NextSeed() {
  static std::uint64_t count = 0;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return (static_cast<std::uint64_t>(getpid()) << 40) ^
         static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u ^
         static_cast<std::uint64_t>(now.tv_nsec) ^ (++count << 20);
}

// Whether `name` in `dir_fd` is the file `fd` is open on.
bool StillNames(int dir_fd, int fd, const std::string& name) {
  struct stat open_file, entry;
  return fstat(fd, &open_file) == 0 &&
         fstatat(dir_fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
         open_file.st_dev == entry.st_dev && open_file.st_ino == entry.st_ino;
}

int LockExclusive(int fd, int how) {
  int result;
  while ((result = flock(fd, how)) != 0 && errno == EINTR) {
  }
  return result;
}

// Removes each temporary file of `target` whose writer is gone: the lock is free only then.
void RemoveStaleTemporaries(int dir_fd, std::string_view target) {
  const int list_fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (list_fd < 0) return;
  DIR* dir = fdopendir(list_fd);
  if (!dir) {
    close(list_fd);
    return;
  }
  std::vector<std::string> stale;
  while (const dirent* entry = readdir(dir)) {
    if (IsTemporaryNameOf(entry->d_name, target)) stale.emplace_back(entry->d_name);
  }
  closedir(dir);
  for (const std::string& name : stale) {
    const int fd =
        openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && LockExclusive(fd, LOCK_EX | LOCK_NB) == 0 &&
        StillNames(dir_fd, fd, name)) {
      unlinkat(dir_fd, name.c_str(), 0);
    }
    close(fd);
  }
}

}  // namespace

int CreateLockedTemporary(int dir_fd, std::string_view target, std::string& name,
                          const std::function<void(const std::string&)>& before_create) {
  RemoveStaleTemporaries(dir_fd, target);
  for (int attempt = 0; attempt < kTries; ++attempt) {
    name = TemporaryNameFor(target, NextSeed());
    if (before_create) before_create(name);
    const int fd = openat(dir_fd, name.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return -1;
    // Between the creation and the lock another run may have taken the new file for a
    // killed run's and removed it: then this one starts again under a new name.
    if (LockExclusive(fd, LOCK_EX) != 0) {
      const int err = errno;
      close(fd);
      errno = err;
      return -1;
    }
    if (StillNames(dir_fd, fd, name)) return fd;
    close(fd);
  }
  errno = EEXIST;
  return -1;
}

int PutTemporaryInPlace(int dir_fd, int fd, const std::string& name, const std::string& target) {
  // Someone else's file under this run's name is never put in place.
  if (!StillNames(dir_fd, fd, name)) return ENOENT;
  if (renameat(dir_fd, name.c_str(), dir_fd, target.c_str()) != 0) return errno;
  // The new name should survive a stop of the machine as well as the file's bytes. Once
  // renamed, though, the old file is gone and no failure can bring it back: a flush that
  // fails leaves the name to the system, which after a stop shows the old file or the
  // whole new one all the same.
  FlushToDisk(dir_fd);
  return 0;
}

void RemoveOwnTemporary(int dir_fd, int fd, const std::string& name) {
  if (StillNames(dir_fd, fd, name)) unlinkat(dir_fd, name.c_str(), 0);
}

int FlushToDisk(int fd) {
  // fsync alone leaves the bytes in the drive's cache on macOS.
#ifdef F_FULLFSYNC
  if (fcntl(fd, F_FULLFSYNC) == 0) return 0;
#endif
  return fsync(fd);
}

bool FlushFailed(int result) { return result != 0 && errno != EINVAL && errno != EROFS; }

namespace {

class PosixReplacementFile : public ReplacementFile {
 public:
  PosixReplacementFile(int dir_fd, std::FILE* file, std::string name, std::string target)
      : dir_fd_(dir_fd), file_(file), name_(std::move(name)), target_(std::move(target)) {}
  ~PosixReplacementFile() override {
    if (file_) {
      RemoveOwnTemporary(dir_fd_, fileno(file_), name_);
      std::fclose(file_);
    }
    close(dir_fd_);
  }

  std::FILE* stream() override { return file_; }

  std::variant<std::monostate, std::string> PutInPlace() override {
    if (!file_) return std::string("already closed");
    int err = 0;
    errno = 0;
    if (std::fflush(file_) != 0) {
      err = errno != 0 ? errno : EIO;
    } else if (std::ferror(file_)) {
      // An earlier write failed; errno has since been left to whatever ran last.
      err = EIO;
    } else if (FlushFailed(FlushToDisk(fileno(file_)))) {
      err = errno;
    } else {
      err = PutTemporaryInPlace(dir_fd_, fileno(file_), name_, target_);
    }
    if (err != 0) {
      RemoveOwnTemporary(dir_fd_, fileno(file_), name_);
      std::fclose(file_);
      file_ = nullptr;
      return std::string(std::strerror(err));
    }
    // In place and durable: what the close says can no longer change that.
    std::fclose(file_);
    file_ = nullptr;
    return std::monostate{};
  }

 private:
  int dir_fd_;
  std::FILE* file_;
  std::string name_;
  std::string target_;
};

}  // namespace

std::variant<std::unique_ptr<ReplacementFile>, std::string> NewReplacementFile(
    const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "."
                                : slash == 0               ? "/"
                                                           : path.substr(0, slash);
  const std::string target = slash == std::string::npos ? path : path.substr(slash + 1);
  if (target.empty() || target == "." || target == "..") return std::string("not a file name");
  const int dir_fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return std::string(std::strerror(errno));
  std::string name;
  const int fd = CreateLockedTemporary(dir_fd, target, name, nullptr);
  if (fd < 0) {
    const int err = errno;
    close(dir_fd);
    return std::string(std::strerror(err));
  }
  // The file it replaces keeps the permissions its owner gave it, not the umask's; its
  // set-user-ID and like bits are not carried to a file of another maker.
  struct stat replaced;
  if (fstatat(dir_fd, target.c_str(), &replaced, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(replaced.st_mode) && fchmod(fd, replaced.st_mode & 0777) != 0) {
    const int err = errno;
    RemoveOwnTemporary(dir_fd, fd, name);
    close(fd);
    close(dir_fd);
    return std::string(std::strerror(err));
  }
  std::FILE* file = fdopen(fd, "wb");
  if (!file) {
    const int err = errno;
    RemoveOwnTemporary(dir_fd, fd, name);
    close(fd);
    close(dir_fd);
    return std::string(std::strerror(err));
  }
  return std::make_unique<PosixReplacementFile>(dir_fd, file, std::move(name), target);
}

}  // namespace qv
