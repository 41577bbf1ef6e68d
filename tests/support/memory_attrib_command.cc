#include "tests/support/memory_attrib_command.h"

#include "common/runtime/attrib_command_line.h"

namespace qv::testing {

void MemoryAttribCommand::Run(std::string_view command_line) {
  std::string line(command_line);
  lines_.push_back(line);
  if (auto it = failing_.find(line); it != failing_.end()) {
    throw RunTimeError(it->second, "cannot start: " + line);
  }
  // The real commands' parser: the word and the switch in any case, any other line refused.
  const AttribCommandLine command = ParseAttribCommandLine(line);
  const std::string name(command.name);
  // A file with other names is left alone, as the real commands do.
  if (files_.Has(name) && files_.Get(name).links == 1) {
    files_.Mutable(name).read_only = command.read_only;
  }
}

}  // namespace qv::testing
