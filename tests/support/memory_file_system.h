#ifndef QV_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_
#define QV_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/platform/file_system.h"
#include "common/runtime/run_time_error.h"
#include "tests/support/fault_switches.h"

namespace qv::testing {

// An in-memory directory with a switch per operation and name that makes it fail, and a
// capacity that makes writes fail with 61 once it is used up. Names match without regard
// to ASCII case, as on the real services.
class MemoryFileSystem : public FileSystem, public FaultSwitches {
 public:
  struct Entry {
    std::string bytes;
    bool read_only = false;  // refuses writing, as the attribute or missing rights do
    bool regular = true;     // false: a directory or other non-file under the name
    int links = 1;           // more than 1: a hard link
  };

  void Put(const std::string& name, std::string bytes, bool read_only = false);
  void PutNonRegular(const std::string& name);
  bool Has(const std::string& name) const;
  const Entry& Get(const std::string& name) const;
  Entry& Mutable(const std::string& name);
  std::vector<std::string> Names() const;

  // Total bytes all files may hold; writes beyond it fail with 61 "Disk full".
  void SetCapacity(std::size_t bytes) { capacity_ = bytes; }

  std::unique_ptr<InputFile> OpenInput(std::string_view name) override;
  // The temporary file is TemporaryNameFor(name, n) for the n-th replacement begun; those
  // of earlier replacements still being written count as live ones, the rest as left by
  // killed runs. Faults on it are looked up under `name`.
  std::unique_ptr<OutputFile> CreateReplacement(std::string_view name) override;
  // How many replacements have made their temporary file (a failed create makes none).
  std::uint64_t replacements_made() const { return replacements_; }
  std::unique_ptr<RandomFile> OpenRandom(std::string_view name, bool create) override;
  void Delete(std::string_view name) override;
  std::optional<FileInfo> Stat(std::string_view name) override;

  // Used by the open files.
  void Grow(const std::string& name, std::size_t new_size);
  std::string Resolve(std::string_view name) const;
  void Replace(const std::string& temporary, const std::string& target);
  void Discard(const std::string& temporary);

 private:
  std::map<std::string, Entry> entries_;
  std::optional<std::size_t> capacity_;
  std::set<std::string> live_;  // temporary files of replacements being written
  std::uint64_t replacements_ = 0;
};

}  // namespace qv::testing

#endif  // QV_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_
