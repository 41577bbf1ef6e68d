#ifndef QV_SPRITES_REPLACING_FILE_H_
#define QV_SPRITES_REPLACING_FILE_H_

#include <memory>
#include <string>
#include <string_view>

#include "common/platform/replacement_file.h"

namespace qv::sprites {

// A text file that replaces `path` only when it is complete (common/platform/
// replacement_file.h), so that a run that fails leaves whatever `path` held before; its
// failures are FileFailures about `path` (sprites/file_failure.h).
class ReplacingFile {
 public:
  // Creates the temporary file. Throws FileFailure.
  explicit ReplacingFile(const std::string& path);
  // Writes through `file`, a replacement of `path` already begun (a test's double).
  ReplacingFile(std::string path, std::unique_ptr<ReplacementFile> file);
  // A file that was not committed is removed.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Throws FileFailure.
  void Write(std::string_view text);
  // Closes the file and gives it its name. Throws FileFailure.
  void Commit();

 private:
  std::string path_;
  std::unique_ptr<ReplacementFile> file_;
};

}  // namespace qv::sprites

#endif  // QV_SPRITES_REPLACING_FILE_H_
