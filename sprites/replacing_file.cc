#include "sprites/replacing_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <variant>

#include "sprites/file_failure.h"

namespace qv::sprites {

ReplacingFile::ReplacingFile(const std::string& path) : path_(path) {
  auto begun = NewReplacementFile(path);
  if (const auto* cause = std::get_if<std::string>(&begun)) throw FileFailure(path, *cause);
  file_ = std::move(std::get<std::unique_ptr<ReplacementFile>>(begun));
}

// An uncommitted file is removed by the replacement's own end.
ReplacingFile::~ReplacingFile() = default;

void ReplacingFile::Write(std::string_view text) {
  if (!file_) throw FileFailure(path_, "already committed");
  if (std::fwrite(text.data(), 1, text.size(), file_->stream()) != text.size()) {
    throw FileFailure(path_, std::strerror(errno));
  }
}

void ReplacingFile::Commit() {
  if (!file_) throw FileFailure(path_, "already committed");
  const auto put = file_->PutInPlace();
  file_.reset();
  if (const auto* cause = std::get_if<std::string>(&put)) throw FileFailure(path_, *cause);
}

}  // namespace qv::sprites
