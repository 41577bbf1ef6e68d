#ifndef QV_TESTS_SUPPORT_FAULT_SWITCHES_H_
#define QV_TESTS_SUPPORT_FAULT_SWITCHES_H_

#include <string>
#include <string_view>
#include <vector>

#include "common/runtime/run_time_error.h"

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
  kLinks,
};

// Switches, one per operation and name, that make a file service fail, and the log of every
// operation asked for. A file system double checks them before each operation it does.
class FaultSwitches {
 public:
  // Makes `op` on `name` ("" for every name) fail with `code`, `after` successful calls.
  // Names match without regard to ASCII case, as on the real services.
  void Fail(FileOp op, const std::string& name, ErrorCode code, int after = 0);
  void ClearFaults() { faults_.clear(); }

  // Every operation, as "op name", in order.
  const std::vector<std::string>& log() const { return log_; }

  // Logs `op` on `name`; throws the injected RunTimeError when a switch for it is on.
  void Check(FileOp op, std::string_view name);

 private:
  struct Fault {
    FileOp op;
    std::string name;
    ErrorCode code;
    int after;
  };
  std::vector<Fault> faults_;
  std::vector<std::string> log_;
};

}  // namespace qv::testing

#endif  // QV_TESTS_SUPPORT_FAULT_SWITCHES_H_
