#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/platform/utf8_file.h"

namespace qv {

std::FILE* OpenForReading(const std::string& path) { return std::fopen(path.c_str(), "rb"); }

std::FILE* OpenForWriting(const std::string& path) { return std::fopen(path.c_str(), "wb"); }

std::variant<std::monostate, std::string> RenameReplacing(const std::string& from,
                                                          const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return std::monostate{};
  return std::strerror(errno);
}

void RemoveFile(const std::string& path) { std::remove(path.c_str()); }

}  // namespace qv
