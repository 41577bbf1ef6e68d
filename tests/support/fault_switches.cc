/*
 * Makes chosen file operations throw on demand and records each one asked for. Fail adds a switch
 * to a list; Check, called before the real operation, logs the call and then walks that list in
 * order.
 */
#include "tests/support/fault_switches.h"

#include "common/runtime/ascii_case.h"

namespace qv::testing {
namespace {

const char* OpName(FileOp op) {
  switch (op) {
    case FileOp::kOpenInput:
      return "open";
    case FileOp::kRead:
      return "read";
    case FileOp::kLength:
      return "length";
    case FileOp::kCreate:
      return "create";
    case FileOp::kWrite:
      return "write";
    case FileOp::kClose:
      return "close";
    case FileOp::kOpenRandom:
      return "open-random";
    case FileOp::kReadAt:
      return "read-at";
    case FileOp::kWriteAt:
      return "write-at";
    case FileOp::kDelete:
      return "delete";
    case FileOp::kRename:
      return "rename";
    case FileOp::kStat:
      return "stat";
    case FileOp::kLinks:
      return "links";
  }
  return "?";
}

}  // namespace

void FaultSwitches::Fail(FileOp op, const std::string& name, ErrorCode code, int after) {
  faults_.push_back(Fault{op, name, code, after});
}

void FaultSwitches::Check(FileOp op, std::string_view name) {
  // Logged before the switches are looked at, so a failed operation shows in the log too.
  log_.push_back(std::string(OpName(op)) + " " + std::string(name));
  for (Fault& fault : faults_) {
    if (fault.op != op || !(fault.name.empty() || EqualIgnoringAsciiCase(fault.name, name)))
      continue;
    // With after 2, two matching calls pass; the third and later ones throw, as the count stays at
    // 0.
    if (fault.after > 0) {
      --fault.after;
      continue;
    }
    throw RunTimeError(fault.code, "injected: " + log_.back());
  }
}

}  // namespace qv::testing
