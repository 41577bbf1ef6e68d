#include "common/platform/directory_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "common/runtime/ascii_case.h"
#include "common/runtime/run_time_error.h"

namespace qv {
namespace {

// A directory bigger than this is read afresh for each name rather than held in memory.
constexpr std::size_t kMostNamesKept = 4096;

// Every change of the directory's entries sets its modification time to the current time,
// but in steps as coarse as the file system's: a second change within the step of the one
// before could leave it as it was. A listing is kept only when the directory was last
// changed longer ago than any such step, so that the next change is certain to show.
constexpr std::int64_t kSettledNs = 3'000'000'000;

std::int64_t Nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Darwin names the time stamps of struct stat differently.
#ifdef __APPLE__
const timespec& ModificationTime(const struct stat& st) { return st.st_mtimespec; }
const timespec& ChangeTime(const struct stat& st) { return st.st_ctimespec; }
#else
const timespec& ModificationTime(const struct stat& st) { return st.st_mtim; }
const timespec& ChangeTime(const struct stat& st) { return st.st_ctim; }
#endif

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

PosixDirectory::PosixDirectory() : fd_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (fd_ < 0) throw ErrorFromErrno(errno, "the current directory");
}

PosixDirectory::~PosixDirectory() { close(fd_); }

bool PosixDirectory::IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

void PosixDirectory::RequirePlainName(std::string_view name) {
  if (!IsPlainName(name)) throw RunTimeError(ErrorCode::kBadFileName, std::string(name));
}

std::string PosixDirectory::Resolve(std::string_view name) {
  RequirePlainName(name);
  std::string entry;
  struct stat st;
  OnEntry(name, entry, [&](const char* n) { return fstatat(fd_, n, &st, AT_SYMLINK_NOFOLLOW); });
  return entry;
}

std::optional<std::string> PosixDirectory::FindIgnoringCase(std::string_view name) {
  // Its change times tell whether the directory still holds what was read last time.
  struct stat st;
  const bool dated = fstat(fd_, &st) == 0;
  const std::int64_t modified = dated ? Nanoseconds(ModificationTime(st)) : 0;
  const std::int64_t changed = dated ? Nanoseconds(ChangeTime(st)) : 0;

  std::optional<std::string> found;
  auto consider = [&](std::string_view candidate) {
    if (candidate != name && EqualIgnoringAsciiCase(candidate, name) &&
        (!found || candidate < *found)) {
      found = std::string(candidate);
    }
  };
  if (dated && listing_ && listing_->modified_ns == modified && listing_->changed_ns == changed) {
    for (const std::string& candidate : listing_->names) consider(candidate);
    return found;
  }

  listing_.reset();
  const int scan_fd = openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (scan_fd < 0) return std::nullopt;
  std::unique_ptr<DIR, DirCloser> dir(fdopendir(scan_fd));
  if (!dir) {
    close(scan_fd);
    return std::nullopt;
  }
  Listing listing{{}, modified, changed};
  bool keep = dated;
  errno = 0;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view candidate(entry->d_name);
    if (candidate == "." || candidate == "..") continue;
    consider(candidate);
    if (keep && listing.names.size() < kMostNamesKept) {
      listing.names.emplace_back(candidate);
    } else {
      keep = false;
    }
  }
  timespec now;
  keep = keep && errno == 0 && clock_gettime(CLOCK_REALTIME, &now) == 0 &&
         Nanoseconds(now) - modified >= kSettledNs;
  if (keep) listing_ = std::move(listing);
  return found;
}

}  // namespace qv
