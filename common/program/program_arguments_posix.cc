#include "common/program/program_arguments.h"

namespace qv {

// The bytes as given: POSIX file names are bytes, and the tools pass them on unchanged.
std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace qv
