/*
 * Makes a uniquely named directory, keeps its path for the object's life and deletes the tree in
 * the destructor. In between, the tree can be handed to kUnprivilegedId, which covers just the
 * entries that exist at the time of that call.
 */
#include "tests/support/temp_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace qv::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qv-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp " + pattern);
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Read-only directories left by a test must not keep their contents alive.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // The mode changes before increment() descends, since that is when the iterator opens the
    // directory.
    if (it->is_directory(ignored)) chmod(it->path().c_str(), 0700);
  }
  chmod(path_.c_str(), 0700);
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::GiveToUnprivilegedUser() const {
  if (geteuid() != 0) return;  // an ordinary user runs the programs as itself
  chmod(path_.c_str(), 0755);
  // lchown changes a symbolic link itself, so the target of a link keeps its owner.
  if (lchown(path_.c_str(), kUnprivilegedId, kUnprivilegedId) != 0) {
    throw std::runtime_error("chown " + path_);
  }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_)) {
    if (lchown(entry.path().c_str(), kUnprivilegedId, kUnprivilegedId) != 0) {
      throw std::runtime_error("chown " + entry.path().string());
    }
  }
}

}  // namespace qv::testing
