/*
 * Keeps a half-written file away from its final name: the constructor opens the temporary, Write
 * appends, and a single last Commit closes and renames it.
 */
#include "tools/qvsprites/replacing_file.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <variant>

#include "common/platform/utf8_file.h"

namespace qv::sprites {

ReplacingFile::ReplacingFile(const std::string& path)
    : path_(path), temporary_(TemporaryPath(path)) {
  file_ = OpenForWriting(temporary_);
  if (!file_) throw std::runtime_error(std::strerror(errno));
}

ReplacingFile::~ReplacingFile() {
  if (file_) std::fclose(file_);
  if (!committed_) RemoveFile(temporary_);
}

void ReplacingFile::Write(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
    throw std::runtime_error(std::strerror(errno));
  }
}

void ReplacingFile::Commit() {
  std::FILE* file = file_;
  // Cleared before the throws below, so that the destructor does not close the file a second time.
  file_ = nullptr;
  errno = 0;
  if (std::ferror(file) | (std::fclose(file) != 0)) {
    throw std::runtime_error(errno != 0 ? std::strerror(errno) : "cannot write the file");
  }
  const auto renamed = RenameReplacing(temporary_, path_);
  if (const auto* cause = std::get_if<std::string>(&renamed)) throw std::runtime_error(*cause);
  // Not reached when the rename fails, so the destructor still removes the temporary file.
  committed_ = true;
}

}  // namespace qv::sprites
