#include <unistd.h>

#include <cerrno>
#include <vector>

#include "common/program/working_directory.h"

namespace qv {

std::string WorkingDirectoryName() {
  std::vector<char> name(256);
  // Grown until the name fits; a name longer than the system's own limit is not told.
  while (getcwd(name.data(), name.size()) == nullptr) {
    if (errno != ERANGE || name.size() >= 65536) return "";
    name.resize(name.size() * 2);
  }
  return name.data();
}

}  // namespace qv
