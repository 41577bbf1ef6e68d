#ifndef QV_TESTS_SUPPORT_CURRENT_DIRECTORY_H_
#define QV_TESTS_SUPPORT_CURRENT_DIRECTORY_H_

#include <filesystem>
#include <string>

namespace qv::testing {

// Makes `dir` the current directory while it lives, as the kit's directory is the
// programs' own; each test runs in a process of its own, so no other test sees the change.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::string& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~CurrentDirectory() { std::filesystem::current_path(old_); }
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  std::filesystem::path old_;
};

}  // namespace qv::testing

#endif  // QV_TESTS_SUPPORT_CURRENT_DIRECTORY_H_
