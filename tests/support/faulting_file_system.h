#ifndef QV_TESTS_SUPPORT_FAULTING_FILE_SYSTEM_H_
#define QV_TESTS_SUPPORT_FAULTING_FILE_SYSTEM_H_

#include <memory>
#include <optional>
#include <string_view>

#include "common/platform/file_system.h"
#include "tests/support/fault_switches.h"

namespace qv::testing {

// Forwards every call to other file services (the real ones, for a fault test on the real
// file system), failing an operation on a name whose switch is on. The files it opens are
// wrapped the same way. An injected failure comes before the forwarded call, so nothing of
// the operation is done, except that a failing Close still closes the file beneath (a
// replacement is discarded then). A replacement's Close also looks up kRename.
class FaultingFileSystem : public FileSystem, public FaultSwitches {
 public:
  explicit FaultingFileSystem(std::unique_ptr<FileSystem> inner) : inner_(std::move(inner)) {}

  std::unique_ptr<InputFile> OpenInput(std::string_view name) override;
  std::unique_ptr<OutputFile> CreateReplacement(std::string_view name) override;
  std::unique_ptr<RandomFile> OpenRandom(std::string_view name, bool create) override;
  void Delete(std::string_view name) override;
  std::optional<FileInfo> Stat(std::string_view name) override;

 private:
  std::unique_ptr<FileSystem> inner_;
};

}  // namespace qv::testing

#endif  // QV_TESTS_SUPPORT_FAULTING_FILE_SYSTEM_H_
