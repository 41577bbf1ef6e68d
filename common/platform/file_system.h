#ifndef QV_COMMON_PLATFORM_FILE_SYSTEM_H_
#define QV_COMMON_PLATFORM_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qv {

// A file opened for sequential reading.
class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  virtual ~InputFile() = default;

  // Reads up to `buffer.size()` bytes from the current position. Returns the number of
  // bytes read; 0 only at the end of the file. Throws RunTimeError on a read failure.
  virtual std::size_t Read(std::span<char> buffer) = 0;

  // The file's length in bytes. Throws RunTimeError when it cannot be obtained.
  virtual std::int64_t Length() = 0;

  // How many names the open file has (on some systems, as its open found them): more than
  // 1 for a hard link. Throws RunTimeError when the system cannot tell.
  virtual std::int64_t Links() = 0;

  // Closes the file; further calls do nothing. Never throws: a file only read has nothing
  // to lose by its close.
  virtual void Close() noexcept = 0;
};

// A file opened for writing from its start. Written text may be buffered: a failure can
// show at any Write or at Close.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  virtual ~OutputFile() = default;

  // Appends `bytes`. Throws RunTimeError (61 when the disk takes fewer bytes than handed
  // to it, 70 or 75 when the system refuses the write). After a failure every later Write
  // throws it again and writes nothing.
  virtual void Write(std::string_view bytes) = 0;

  // Writes out what is buffered, makes it durable and closes the file. Throws as Write
  // does, and after a failed Write throws that failure without writing; the file is closed
  // afterwards even then. A replacement (FileSystem::CreateReplacement) that fails to close
  // was not put in place. Further calls do nothing.
  virtual void Close() = 0;
};

// A file opened for access by byte position.
class RandomFile {
 public:
  RandomFile() = default;
  RandomFile(const RandomFile&) = delete;
  RandomFile& operator=(const RandomFile&) = delete;
  virtual ~RandomFile() = default;

  // Reads up to `buffer.size()` bytes at `offset`; returns how many were there (0 past the
  // end, which is not an error). Throws RunTimeError on a read failure.
  virtual std::size_t ReadAt(std::int64_t offset, std::span<char> buffer) = 0;

  // Writes `bytes` at `offset`, extending the file when it is shorter. Throws RunTimeError,
  // 75 "Path/File access error" when the file was opened for reading only.
  virtual void WriteAt(std::int64_t offset, std::string_view bytes) = 0;

  // How many names the open file has now: more than 1 for a hard link. Asked of the open
  // file, it cannot be told of another entry put under the name since it was opened.
  // Throws RunTimeError when the system cannot tell.
  virtual std::int64_t Links() = 0;

  // Closes the file; further calls do nothing. Throws RunTimeError when written bytes
  // could not be stored.
  virtual void Close() = 0;
};

// What a directory entry is, for diagnostics.
struct FileInfo {
  bool regular = false;     // a regular file (not a directory, FIFO, device or link)
  std::int64_t length = 0;  // meaningful only for a regular file
  std::int64_t links = 1;   // the names the file has: more than 1 for a hard link
};

// The DOS file services of one directory: the kit's directory, which is the current
// directory of both programs. Names are plain file names; a name with a directory part
// ("/", "\\", "..") fails with 64 "Bad file name", so nothing outside the directory is
// ever reached.
//
// A name is matched without regard to ASCII case: the entry of exactly that name first,
// else the one entry that equals it ignoring case. A name that is not a regular file (a
// directory, FIFO, device or symbolic link) counts as a file that cannot be opened; no
// open ever blocks and no symbolic link is ever followed.
class FileSystem {
 public:
  FileSystem() = default;
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;
  virtual ~FileSystem() = default;

  // Opens an existing file for reading. Throws RunTimeError (53 when absent).
  virtual std::unique_ptr<InputFile> OpenInput(std::string_view name) = 0;

  // Begins a new file that replaces `name` (common/platform/replacement_file.h): it is
  // written under a temporary name of its own, created exclusively and locked while this
  // run writes it, and Close puts it in place of `name` once it is complete and durable,
  // replacing whatever stands there (a link is replaced, not followed; a read-only file is
  // replaced as any other, on every system, as POSIX does). Temporary files of
  // `name` that killed runs left are removed first; another live run's are never touched.
  // A file destroyed before a successful Close is removed, as it is when the program is
  // interrupted (UndoOnInterrupt). Throws RunTimeError.
  virtual std::unique_ptr<OutputFile> CreateReplacement(std::string_view name) = 0;

  // Opens `name` for access by byte position, reading and writing, or reading only when
  // the file refuses writing. When absent it is created empty if `create`, else 53.
  virtual std::unique_ptr<RandomFile> OpenRandom(std::string_view name, bool create) = 0;

  // Deletes `name` (a symbolic link itself, never its target; a read-only file as any
  // other, as POSIX does). Throws RunTimeError, 53 when there is no such entry.
  virtual void Delete(std::string_view name) = 0;

  // What the entry matching `name` is, or nothing when there is none. Never throws for
  // an absent name.
  virtual std::optional<FileInfo> Stat(std::string_view name) = 0;
};

// The real file services of the current working directory; each platform's file system
// file defines it.
std::unique_ptr<FileSystem> NewFileSystem();

}  // namespace qv

#endif  // QV_COMMON_PLATFORM_FILE_SYSTEM_H_
