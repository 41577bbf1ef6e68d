/*
 * Wraps another file system so that switches can make its operations fail. A call on the file
 * system checks its switch first and then passes on to inner_. Opened files come back in wrappers
 * that check their own calls, an input's Close aside, under the name they were opened with. The
 * wrappers use the file system's own switches, so faults and log are shared by all of them.
 */
#include "tests/support/faulting_file_system.h"

#include <string>

namespace qv::testing {
namespace {

// A file of one of the three kinds, wrapped: each call looks up its switch on the file's
// name first.
template <typename File>
class FaultingFile : public File {
 public:
  FaultingFile(std::unique_ptr<File> inner, FaultSwitches& switches, std::string_view name)
      : inner_(std::move(inner)), switches_(switches), name_(name) {}

 protected:
  // The file beneath, once the switch of `op` has let the call through.
  File& Checked(FileOp op) {
    switches_.Check(op, name_);
    return *inner_;
  }
  // A Close whose switch is on fails, but the file beneath is closed all the same.
  void CloseChecked() {
    try {
      switches_.Check(FileOp::kClose, name_);
    } catch (const RunTimeError&) {
      // A second failure, from the file beneath, is swallowed so that the caller sees the injected
      // one.
      try {
        inner_->Close();
      } catch (const RunTimeError&) {
      }
      throw;
    }
    inner_->Close();
  }
  File& inner() { return *inner_; }

 private:
  std::unique_ptr<File> inner_;
  // Refers to the switches of the file system that made the wrapper, so the wrapper must not be
  // used after that file system is gone.
  FaultSwitches& switches_;
  std::string name_;
};

class FaultingInput : public FaultingFile<InputFile> {
 public:
  using FaultingFile::FaultingFile;
  std::size_t Read(std::span<char> buffer) override { return Checked(FileOp::kRead).Read(buffer); }
  std::int64_t Length() override { return Checked(FileOp::kLength).Length(); }
  std::int64_t Links() override { return Checked(FileOp::kLinks).Links(); }
  // Checks no switch and logs nothing: a throw out of a noexcept function would end the program.
  void Close() noexcept override { inner().Close(); }
};

// A replacement whose Close fails is discarded: nothing is put in place.
class FaultingReplacement : public OutputFile {
 public:
  FaultingReplacement(std::unique_ptr<OutputFile> inner, FaultSwitches& switches,
                      std::string_view name)
      : inner_(std::move(inner)), switches_(switches), name_(name) {}
  void Write(std::string_view bytes) override {
    switches_.Check(FileOp::kWrite, name_);
    inner_->Write(bytes);
  }
  void Close() override {
    // inner_ is null after an injected failure, so calling Close again then does nothing.
    if (!inner_) return;
    try {
      // One Close asks for two operations, close and then rename; when the close switch fires,
      // rename is neither logged nor counted.
      switches_.Check(FileOp::kClose, name_);
      switches_.Check(FileOp::kRename, name_);
    } catch (const RunTimeError&) {
      inner_.reset();
      throw;
    }
    inner_->Close();
  }

 private:
  std::unique_ptr<OutputFile> inner_;
  FaultSwitches& switches_;
  std::string name_;
};

class FaultingRandom : public FaultingFile<RandomFile> {
 public:
  using FaultingFile::FaultingFile;
  std::size_t ReadAt(std::int64_t offset, std::span<char> buffer) override {
    return Checked(FileOp::kReadAt).ReadAt(offset, buffer);
  }
  void WriteAt(std::int64_t offset, std::string_view bytes) override {
    Checked(FileOp::kWriteAt).WriteAt(offset, bytes);
  }
  std::int64_t Links() override { return Checked(FileOp::kLinks).Links(); }
  void Close() override { CloseChecked(); }
};

}  // namespace

std::unique_ptr<InputFile> FaultingFileSystem::OpenInput(std::string_view name) {
  // Checked before the file beneath is opened, so an injected failure never reaches the inner file
  // system.
  Check(FileOp::kOpenInput, name);
  return std::make_unique<FaultingInput>(inner_->OpenInput(name), *this, name);
}

std::unique_ptr<OutputFile> FaultingFileSystem::CreateReplacement(std::string_view name) {
  Check(FileOp::kCreate, name);
  return std::make_unique<FaultingReplacement>(inner_->CreateReplacement(name), *this, name);
}

std::unique_ptr<RandomFile> FaultingFileSystem::OpenRandom(std::string_view name, bool create) {
  Check(FileOp::kOpenRandom, name);
  return std::make_unique<FaultingRandom>(inner_->OpenRandom(name, create), *this, name);
}

void FaultingFileSystem::Delete(std::string_view name) {
  // An injected failure leaves the file in place, as inner_ has not been called yet.
  Check(FileOp::kDelete, name);
  inner_->Delete(name);
}

std::optional<FileInfo> FaultingFileSystem::Stat(std::string_view name) {
  Check(FileOp::kStat, name);
  return inner_->Stat(name);
}

}  // namespace qv::testing
