#ifndef QV_TESTS_SUPPORT_MEMORY_ATTRIB_COMMAND_H_
#define QV_TESTS_SUPPORT_MEMORY_ATTRIB_COMMAND_H_

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform/command_interpreter.h"
#include "common/runtime/run_time_error.h"
#include "tests/support/memory_file_system.h"

namespace qv::testing {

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

}  // namespace qv::testing

#endif  // QV_TESTS_SUPPORT_MEMORY_ATTRIB_COMMAND_H_
