/*
 * Reads and writes whole files in binary mode, so line ends stay as they are, and looks up entries
 * without following links.
 */
#include "tests/support/real_files.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qv::testing {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  // An empty file sets the failbit of `s`, but str() still returns an empty string.
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Through std::filesystem, which looks at a link itself (lstat) and works on Windows too.
bool Exists(const std::string& path) {
  // Taking the error code keeps a failed lookup from throwing; the status then counts as not
  // existing.
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

unsigned Mode(const std::string& path) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(path, error);
  if (error || !std::filesystem::exists(status)) throw std::runtime_error("no " + path);
  // Drops the file type and keeps the permission, set-id and sticky bits.
  return static_cast<unsigned>(status.permissions()) & 07777;
}

}  // namespace qv::testing
