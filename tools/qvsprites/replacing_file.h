#ifndef QV_TOOLS_QVSPRITES_REPLACING_FILE_H_
#define QV_TOOLS_QVSPRITES_REPLACING_FILE_H_

#include <cstdio>
#include <string>
#include <string_view>

namespace qv::sprites {

// A file written under TemporaryPath(path) and renamed to `path` when it is complete, so
// that a run that fails leaves whatever `path` held before.
class ReplacingFile {
 public:
  static std::string TemporaryPath(const std::string& path) { return path + ".tmp"; }

  // Creates the temporary file. Throws std::runtime_error with the cause.
  explicit ReplacingFile(const std::string& path);
  // A file that was not committed is removed.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Throws std::runtime_error with the cause.
  void Write(std::string_view text);
  // Closes the file and gives it its name. Throws std::runtime_error with the cause.
  void Commit();

 private:
  std::string path_, temporary_;
  std::FILE* file_ = nullptr;
  bool committed_ = false;
};

}  // namespace qv::sprites

#endif  // QV_TOOLS_QVSPRITES_REPLACING_FILE_H_
