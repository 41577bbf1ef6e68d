#ifndef QV_SPRITES_FILE_FAILURE_H_
#define QV_SPRITES_FILE_FAILURE_H_

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

namespace qv::sprites {

// A failure of the tool about one file, raised by what reads or writes it: the file's path
// as the user gave it, and what() the cause. A run tells it as "qvsprites: PATH: CAUSE".
class FileFailure : public std::runtime_error {
 public:
  FileFailure(std::string path, const std::string& cause)
      : std::runtime_error(cause), path_(std::move(path)) {}

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Runs `step`, a use of the file at `path`, and returns what it returns. Its failures come
// out as FileFailures about `path`; one that already names a file (another file that the
// step hands data to, say) passes as it is.
template <typename Step>
decltype(auto) OnFile(const std::string& path, Step&& step) {
  try {
    return std::forward<Step>(step)();
  } catch (const FileFailure&) {
    throw;
  } catch (const std::exception& e) {
    throw FileFailure(path, e.what());
  }
}

}  // namespace qv::sprites

#endif  // QV_SPRITES_FILE_FAILURE_H_
