#ifndef QV_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_
#define QV_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/command_interpreter.h"
#include "common/file_system.h"
#include "common/keyboard.h"
#include "common/run_time_error.h"

namespace qv::testing {

// The operations of the file services, for fault injection.
enum class FileOp {
  kOpenInput,
  kRead,
  kLength,
  kCreate,
  kWrite,
  kClose,
  kOpenRandom,
  kReadAt,
  kWriteAt,
  kDelete,
  kRename,
  kStat,
};

// An in-memory directory with a switch per operation and name that makes it fail, and a
// capacity that makes writes fail with 61 once it is used up. Names match without regard
// to ASCII case, as on the real services.
class MemoryFileSystem : public FileSystem {
 public:
  struct Entry {
    std::string bytes;
    bool read_only = false;  // refuses writing, as the attribute or missing rights do
    bool regular = true;     // false: a directory or other non-file under the name
  };

  void Put(const std::string& name, std::string bytes, bool read_only = false);
  void PutNonRegular(const std::string& name);
  bool Has(const std::string& name) const;
  const Entry& Get(const std::string& name) const;
  Entry& Mutable(const std::string& name);
  std::vector<std::string> Names() const;

  // Makes `op` on `name` ("" for every name) fail with `code`, `after` successful calls.
  void Fail(FileOp op, const std::string& name, ErrorCode code, int after = 0);
  void ClearFaults() { faults_.clear(); }
  // Total bytes all files may hold; writes beyond it fail with 61 "Disk full".
  void SetCapacity(std::size_t bytes) { capacity_ = bytes; }

  // Every operation, as "op name", in order.
  const std::vector<std::string>& log() const { return log_; }

  std::unique_ptr<InputFile> OpenInput(std::string_view name) override;
  std::unique_ptr<OutputFile> CreateOutput(std::string_view name) override;
  std::unique_ptr<OutputFile> CreateNewOutput(std::string_view name) override;
  std::unique_ptr<RandomFile> OpenRandom(std::string_view name, bool create) override;
  void Delete(std::string_view name) override;
  void Rename(std::string_view from, std::string_view to) override;
  std::optional<FileInfo> Stat(std::string_view name) override;

  // Used by the open files.
  void Check(FileOp op, const std::string& name);
  void Grow(const std::string& name, std::size_t new_size);
  std::string Resolve(std::string_view name) const;

 private:
  struct Fault {
    FileOp op;
    std::string name;
    ErrorCode code;
    int after;
  };
  std::unique_ptr<OutputFile> Create(std::string_view name, bool exclusive);

  std::map<std::string, Entry> entries_;
  std::vector<Fault> faults_;
  std::optional<std::size_t> capacity_;
  std::vector<std::string> log_;
};

// The attribute command on a MemoryFileSystem: "+r" and "-r" set and clear read_only.
// Records every command line; can be told that a command line cannot be started.
class MemoryAttribCommand : public CommandInterpreter {
 public:
  explicit MemoryAttribCommand(MemoryFileSystem& files) : files_(files) {}
  void Run(std::string_view command_line) override;

  // The command line `line` fails to start with `code` (e.g. no command interpreter).
  void FailToStart(std::string line, ErrorCode code) { failing_[std::move(line)] = code; }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  MemoryFileSystem& files_;
  std::map<std::string, ErrorCode> failing_;
  std::vector<std::string> lines_;
};

// A keyboard whose keys are always there; counts the waits.
class CountingKeyboard : public Keyboard {
 public:
  void WaitForKey() override { ++waits; }
  void ReadKey() override { ++reads; }
  int waits = 0;
  int reads = 0;
};

}  // namespace qv::testing

#endif  // QV_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_
