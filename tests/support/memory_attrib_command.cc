/*
 * Matches the command line as text against two fixed prefixes and changes the entry in the shared
 * MemoryFileSystem.
 */
#include "tests/support/memory_attrib_command.h"

namespace qv::testing {

void MemoryAttribCommand::Run(std::string_view command_line) {
  std::string line(command_line);
  lines_.push_back(line);
  if (auto it = failing_.find(line); it != failing_.end()) {
    throw RunTimeError(it->second, "cannot start: " + line);
  }
  const bool set = line.rfind("attrib +r ", 0) == 0;
  const bool clear = line.rfind("attrib -r ", 0) == 0;
  if (!set && !clear) throw RunTimeError(ErrorCode::kFileNotFound, line);
  // Both prefixes are ten characters long, so the rest is the name; a missing file is passed over.
  const std::string name = line.substr(10);
  if (files_.Has(name)) files_.Mutable(name).read_only = set;
}

}  // namespace qv::testing
