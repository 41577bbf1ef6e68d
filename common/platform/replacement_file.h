#ifndef QV_COMMON_PLATFORM_REPLACEMENT_FILE_H_
#define QV_COMMON_PLATFORM_REPLACEMENT_FILE_H_

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace qv {

// A file written whole under a temporary name of its own beside the name it is meant for,
// and given that name only when it is complete, so that whoever reads the name finds the
// old file or the whole new one, never a part.
//
// The temporary name is TARGET.XXXXXXXX.new (eight hex digits), made anew for each file
// and created exclusively, never through a link. While the file is being written, the
// process that writes it holds a lock on it (flock on POSIX, LockFileEx on Windows): a
// later writer of the same target removes the temporary files that no live process holds,
// which killed runs left behind, and never touches another live writer's file. Only its
// own file is ever renamed into place.
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  // A file that was not put in place is closed and its temporary name removed.
  virtual ~ReplacementFile() = default;

  // The open temporary file, for writing bytes.
  virtual std::FILE* stream() = 0;

  // Writes out what is buffered, makes it durable and puts the file in place of its
  // target, replacing whatever stands there (a link is replaced, not followed). Returns the
  // cause of a failure instead of nothing; a failure means nothing was put in place: the
  // target is as it was and the temporary file is removed.
  virtual std::variant<std::monostate, std::string> PutInPlace() = 0;
};

// Begins a replacement of the file at `path`, a path held as UTF-8 text (anywhere the user
// points; its directory part is taken as it stands). Returns the cause of a failure. On
// POSIX the new file takes the permission bits of the regular file it replaces as the
// replacement begins (a new file, or one in place of a link, the umask's).
std::variant<std::unique_ptr<ReplacementFile>, std::string> NewReplacementFile(
    const std::string& path);

// The temporary name for `target` that `seed` chooses: TARGET.XXXXXXXX.new.
std::string TemporaryNameFor(std::string_view target, std::uint64_t seed);

// Whether `name` is one of the temporary names of `target`, ignoring ASCII case.
bool IsTemporaryNameOf(std::string_view name, std::string_view target);

}  // namespace qv

#endif  // QV_COMMON_PLATFORM_REPLACEMENT_FILE_H_
