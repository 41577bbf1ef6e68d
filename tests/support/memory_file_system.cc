/*
 * Keeps a directory of files in a map from name to contents, so that code written against the file
 * services can be run, made to fail and inspected without a disk. The open files hold no contents:
 * each keeps a reference to the file system and a name, and looks the entry up again when it needs
 * it, so a change made through one shows in the others, and the file system must outlive them. A
 * replacement gathers its bytes in a temporary entry, which Close moves over the target.
 */
#include "tests/support/memory_file_system.h"

#include <algorithm>
#include <cstring>

#include "common/platform/replacement_file.h"
#include "common/runtime/ascii_case.h"

namespace qv::testing {
namespace {

class MemoryInput : public InputFile {
 public:
  MemoryInput(MemoryFileSystem& fs, std::string name) : fs_(fs), name_(std::move(name)) {}
  std::size_t Read(std::span<char> buffer) override {
    fs_.Check(FileOp::kRead, name_);
    const std::string& bytes = fs_.Get(name_).bytes;
    // The inner min keeps the unsigned subtraction from wrapping when the file has become shorter
    // than pos_: with pos_ at 10 and 4 bytes stored, 4 - 4 gives 0, which reads as the end.
    const std::size_t n = std::min(buffer.size(), bytes.size() - std::min(pos_, bytes.size()));
    std::memcpy(buffer.data(), bytes.data() + pos_, n);
    pos_ += n;
    return n;
  }
  std::int64_t Length() override {
    fs_.Check(FileOp::kLength, name_);
    return static_cast<std::int64_t>(fs_.Get(name_).bytes.size());
  }
  std::int64_t Links() override {
    fs_.Check(FileOp::kLinks, name_);
    return fs_.Has(name_) ? fs_.Get(name_).links : 0;
  }
  void Close() noexcept override {}

 private:
  MemoryFileSystem& fs_;
  std::string name_;
  std::size_t pos_ = 0;
};

class MemoryReplacement : public OutputFile {
 public:
  MemoryReplacement(MemoryFileSystem& fs, std::string temporary, std::string target)
      : fs_(fs), temporary_(std::move(temporary)), target_(std::move(target)) {}
  ~MemoryReplacement() override {
    // A replacement dropped without Close loses its temporary entry and leaves the target as it
    // was.
    if (!closed_) fs_.Discard(temporary_);
  }
  void Write(std::string_view bytes) override {
    if (closed_) throw RunTimeError(ErrorCode::kBadFileNameOrNumber, temporary_);
    fs_.Check(FileOp::kWrite, target_);
    // Grow throws before the append, so a write that does not fit adds no part of its bytes.
    fs_.Grow(temporary_, fs_.Get(temporary_).bytes.size() + bytes.size());
    fs_.Mutable(temporary_).bytes.append(bytes);
  }
  void Close() override {
    if (closed_) return;
    // Set before anything can throw, so that after a failed Close a second one does nothing and
    // the destructor does not discard again.
    closed_ = true;
    try {
      fs_.Check(FileOp::kClose, target_);
      fs_.Check(FileOp::kRename, target_);
    } catch (const RunTimeError&) {
      // Without this the temporary entry would go on using capacity, and its mark in live_ would
      // keep later replacements from clearing it.
      fs_.Discard(temporary_);
      throw;
    }
    fs_.Replace(temporary_, target_);
  }

 private:
  MemoryFileSystem& fs_;
  std::string temporary_;
  std::string target_;
  bool closed_ = false;
};

class MemoryRandom : public RandomFile {
 public:
  MemoryRandom(MemoryFileSystem& fs, std::string name, bool writable)
      : fs_(fs), name_(std::move(name)), writable_(writable) {}
  std::size_t ReadAt(std::int64_t offset, std::span<char> buffer) override {
    fs_.Check(FileOp::kReadAt, name_);
    if (!fs_.Has(name_)) return 0;  // removed behind the open file's back
    const std::string& bytes = fs_.Get(name_).bytes;
    const auto at = static_cast<std::size_t>(offset);
    if (at >= bytes.size()) return 0;
    const std::size_t n = std::min(buffer.size(), bytes.size() - at);
    std::memcpy(buffer.data(), bytes.data() + at, n);
    return n;
  }
  void WriteAt(std::int64_t offset, std::string_view bytes) override {
    fs_.Check(FileOp::kWriteAt, name_);
    // The right to write was settled when the file was opened; changing read_only afterwards does
    // not affect this object.
    if (!writable_) throw RunTimeError(ErrorCode::kPathFileAccessError, name_);
    const auto at = static_cast<std::size_t>(offset);
    auto& stored = fs_.Mutable(name_).bytes;
    if (stored.size() < at + bytes.size()) {
      // Grow only checks the capacity and leaves the map alone, so `stored` stays valid, and a
      // refusal comes before the resize. Writing 4 bytes at 12 to a file of 10 makes it 16 long,
      // with bytes 10 and 11 zero.
      fs_.Grow(name_, at + bytes.size());
      stored.resize(at + bytes.size(), '\0');
    }
    std::memcpy(stored.data() + at, bytes.data(), bytes.size());
  }
  std::int64_t Links() override {
    fs_.Check(FileOp::kLinks, name_);
    return fs_.Has(name_) ? fs_.Get(name_).links : 0;
  }
  void Close() override { fs_.Check(FileOp::kClose, name_); }

 private:
  MemoryFileSystem& fs_;
  std::string name_;
  bool writable_;
};

}  // namespace

// Stores under the exact spelling given, replacing an entry of that spelling and resetting its
// links to 1. The capacity is not consulted.
void MemoryFileSystem::Put(const std::string& name, std::string bytes, bool read_only) {
  entries_[name] = Entry{std::move(bytes), read_only, true};
}

void MemoryFileSystem::PutNonRegular(const std::string& name) {
  entries_[name] = Entry{{}, false, false};
}

bool MemoryFileSystem::Has(const std::string& name) const {
  return entries_.count(Resolve(name)) != 0;
}

// The name must exist: at() throws std::out_of_range otherwise, not a RunTimeError, so ask Has
// first when in doubt.
const MemoryFileSystem::Entry& MemoryFileSystem::Get(const std::string& name) const {
  return entries_.at(Resolve(name));
}

MemoryFileSystem::Entry& MemoryFileSystem::Mutable(const std::string& name) {
  return entries_.at(Resolve(name));
}

std::vector<std::string> MemoryFileSystem::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, entry] : entries_) names.push_back(name);
  return names;
}

// An exact match wins, then the first entry in map order that differs only in case. Failing both,
// the name comes back unchanged, and a file created next takes that spelling.
std::string MemoryFileSystem::Resolve(std::string_view name) const {
  if (entries_.count(std::string(name))) return std::string(name);
  for (const auto& [entry_name, entry] : entries_)
    if (LowerAscii(entry_name) == LowerAscii(name)) return entry_name;
  return std::string(name);
}

// Adds `new_size` to the sizes of the other entries, temporary ones included. The old target still
// counts while its replacement is written: with a capacity of 100 and a target of 60 bytes, the
// temporary file may reach 40 and is refused at 41.
void MemoryFileSystem::Grow(const std::string& name, std::size_t new_size) {
  if (!capacity_) return;
  std::size_t used = 0;
  for (const auto& [entry_name, entry] : entries_)
    if (entry_name != Resolve(name)) used += entry.bytes.size();
  if (used + new_size > *capacity_) throw RunTimeError(ErrorCode::kDiskFull, name);
}

std::unique_ptr<InputFile> MemoryFileSystem::OpenInput(std::string_view name) {
  const std::string entry = Resolve(name);
  // The switch is looked up before the entry, so an injected fault wins over a missing file.
  Check(FileOp::kOpenInput, entry);
  auto it = entries_.find(entry);
  if (it == entries_.end()) throw RunTimeError(ErrorCode::kFileNotFound, entry);
  if (!it->second.regular) throw RunTimeError(ErrorCode::kPathFileAccessError, entry);
  return std::make_unique<MemoryInput>(*this, entry);
}

std::unique_ptr<OutputFile> MemoryFileSystem::CreateReplacement(std::string_view name) {
  const std::string target = Resolve(name);
  Check(FileOp::kCreate, target);
  for (auto it = entries_.begin(); it != entries_.end();) {
    // Names in live_ belong to replacements in progress, whose next Write would find no entry if
    // theirs were erased here.
    const bool stale = IsTemporaryNameOf(it->first, target) && !live_.count(it->first);
    it = stale ? entries_.erase(it) : std::next(it);
  }
  const std::string temporary = TemporaryNameFor(target, ++replacements_);
  entries_[temporary] = Entry{};
  live_.insert(temporary);
  return std::make_unique<MemoryReplacement>(*this, temporary, target);
}

void MemoryFileSystem::Replace(const std::string& temporary, const std::string& target) {
  live_.erase(temporary);
  auto it = entries_.find(temporary);
  if (it == entries_.end()) throw RunTimeError(ErrorCode::kFileNotFound, temporary);
  // Moved out first, since the erase destroys it. The target takes over the whole entry, so the
  // old one's read_only, regular and links go with its contents.
  Entry moved = std::move(it->second);
  entries_.erase(it);
  entries_[Resolve(target)] = std::move(moved);
}

void MemoryFileSystem::Discard(const std::string& temporary) {
  live_.erase(temporary);
  entries_.erase(temporary);
}

std::unique_ptr<RandomFile> MemoryFileSystem::OpenRandom(std::string_view name, bool create) {
  const std::string entry = Resolve(name);
  Check(FileOp::kOpenRandom, entry);
  auto it = entries_.find(entry);
  if (it == entries_.end()) {
    if (!create) throw RunTimeError(ErrorCode::kFileNotFound, entry);
    it = entries_.emplace(entry, Entry{}).first;
  }
  if (!it->second.regular) throw RunTimeError(ErrorCode::kPathFileAccessError, entry);
  // A read-only file still opens; the refusal comes at WriteAt.
  return std::make_unique<MemoryRandom>(*this, entry, !it->second.read_only);
}

void MemoryFileSystem::Delete(std::string_view name) {
  const std::string entry = Resolve(name);
  Check(FileOp::kDelete, entry);
  // Neither read_only nor an open file stops the deletion, which is why ReadAt and Links ask Has
  // first.
  if (!entries_.erase(entry)) throw RunTimeError(ErrorCode::kFileNotFound, entry);
}

std::optional<FileInfo> MemoryFileSystem::Stat(std::string_view name) {
  const std::string entry = Resolve(name);
  Check(FileOp::kStat, entry);
  auto it = entries_.find(entry);
  if (it == entries_.end()) return std::nullopt;
  return FileInfo{it->second.regular, static_cast<std::int64_t>(it->second.bytes.size()),
                  it->second.links};
}

}  // namespace qv::testing
