#ifndef QV_TESTS_SUPPORT_TEMP_DIRECTORY_H_
#define QV_TESTS_SUPPORT_TEMP_DIRECTORY_H_

#include <string>

namespace qv::testing {

// The user and group an unprivileged run or child takes when the tests run as root.
inline constexpr unsigned kUnprivilegedId = 65534;

// A fresh directory under the system's temporary directory, made with mkdtemp so that no
// two tests, nor two copies of the suite running at once, ever share one; removed with
// everything in it at the end, read-only directories included.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // Hands the directory and all in it to kUnprivilegedId, for unprivileged runs; does
  // nothing when the tests do not run as root.
  void GiveToUnprivilegedUser() const;

 private:
  std::string path_;
};

}  // namespace qv::testing

#endif  // QV_TESTS_SUPPORT_TEMP_DIRECTORY_H_
