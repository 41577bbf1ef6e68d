#include <windows.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

#include "tests/support/temp_directory.h"

namespace qv::testing {

TempDir::TempDir() {
  // As mkdtemp does: a random name, taken only if CreateDirectory makes it anew.
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device seed;
  std::mt19937_64 random(seed() ^ (std::uint64_t{GetCurrentProcessId()} << 32));
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate =
        base / ("qv-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(random() % 1000000000u));
    if (CreateDirectoryW(candidate.wstring().c_str(), nullptr)) {
      path_ = candidate.generic_string();
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("cannot make a temporary directory in " + base.string());
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Read-only files would refuse deletion.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    SetFileAttributesW(it->path().wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  std::filesystem::remove_all(path_, ignored);
}

// Windows runs the programs as the tester; there is no other user to hand anything to.
void TempDir::GiveToUnprivilegedUser() const {}

}  // namespace qv::testing
