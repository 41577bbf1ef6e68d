#include "tests/support/faulting_file_system.h"

#include <string>

namespace qv::testing {
namespace {

// A Close whose switch is on fails, but the file beneath is closed all the same.
template <typename File>
void CloseChecked(File& inner, FaultSwitches& switches, const std::string& name) {
  try {
    switches.Check(FileOp::kClose, name);
  } catch (const RunTimeError&) {
    try {
      inner.Close();
    } catch (const RunTimeError&) {
    }
    throw;
  }
  inner.Close();
}

class FaultingInput : public InputFile {
 public:
  FaultingInput(std::unique_ptr<InputFile> inner, FaultSwitches& switches, std::string_view name)
      : inner_(std::move(inner)), switches_(switches), name_(name) {}
  std::size_t Read(std::span<char> buffer) override {
    switches_.Check(FileOp::kRead, name_);
    return inner_->Read(buffer);
  }
  std::int64_t Length() override {
    switches_.Check(FileOp::kLength, name_);
    return inner_->Length();
  }
  void Close() override { inner_->Close(); }  // never fails, as the interface promises

 private:
  std::unique_ptr<InputFile> inner_;
  FaultSwitches& switches_;
  std::string name_;
};

class FaultingOutput : public OutputFile {
 public:
  FaultingOutput(std::unique_ptr<OutputFile> inner, FaultSwitches& switches, std::string_view name)
      : inner_(std::move(inner)), switches_(switches), name_(name) {}
  void Write(std::string_view bytes) override {
    switches_.Check(FileOp::kWrite, name_);
    inner_->Write(bytes);
  }
  void Close() override { CloseChecked(*inner_, switches_, name_); }

 private:
  std::unique_ptr<OutputFile> inner_;
  FaultSwitches& switches_;
  std::string name_;
};

class FaultingRandom : public RandomFile {
 public:
  FaultingRandom(std::unique_ptr<RandomFile> inner, FaultSwitches& switches, std::string_view name)
      : inner_(std::move(inner)), switches_(switches), name_(name) {}
  std::size_t ReadAt(std::int64_t offset, std::span<char> buffer) override {
    switches_.Check(FileOp::kReadAt, name_);
    return inner_->ReadAt(offset, buffer);
  }
  void WriteAt(std::int64_t offset, std::string_view bytes) override {
    switches_.Check(FileOp::kWriteAt, name_);
    inner_->WriteAt(offset, bytes);
  }
  void Close() override { CloseChecked(*inner_, switches_, name_); }

 private:
  std::unique_ptr<RandomFile> inner_;
  FaultSwitches& switches_;
  std::string name_;
};

}  // namespace

std::unique_ptr<InputFile> FaultingFileSystem::OpenInput(std::string_view name) {
  Check(FileOp::kOpenInput, name);
  return std::make_unique<FaultingInput>(inner_->OpenInput(name), *this, name);
}

std::unique_ptr<OutputFile> FaultingFileSystem::CreateNewOutput(std::string_view name) {
  Check(FileOp::kCreate, name);
  return std::make_unique<FaultingOutput>(inner_->CreateNewOutput(name), *this, name);
}

std::unique_ptr<RandomFile> FaultingFileSystem::OpenRandom(std::string_view name, bool create) {
  Check(FileOp::kOpenRandom, name);
  return std::make_unique<FaultingRandom>(inner_->OpenRandom(name, create), *this, name);
}

void FaultingFileSystem::Delete(std::string_view name) {
  Check(FileOp::kDelete, name);
  inner_->Delete(name);
}

void FaultingFileSystem::Rename(std::string_view from, std::string_view to) {
  Check(FileOp::kRename, from);
  inner_->Rename(from, to);
}

std::optional<FileInfo> FaultingFileSystem::Stat(std::string_view name) {
  Check(FileOp::kStat, name);
  return inner_->Stat(name);
}

}  // namespace qv::testing
