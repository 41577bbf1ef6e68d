#include "sprites/replacing_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <variant>

namespace qv::sprites {

ReplacingFile::ReplacingFile(const std::string& path) {
  auto begun = NewReplacementFile(path);
  if (const auto* cause = std::get_if<std::string>(&begun)) throw std::runtime_error(*cause);
  file_ = std::move(std::get<std::unique_ptr<ReplacementFile>>(begun));
}

// An uncommitted file is removed by the replacement's own end.
ReplacingFile::~ReplacingFile() = default;

void ReplacingFile::Write(std::string_view text) {
  if (!file_) throw std::runtime_error("already committed");
  if (std::fwrite(text.data(), 1, text.size(), file_->stream()) != text.size()) {
    throw std::runtime_error(std::strerror(errno));
  }
}

void ReplacingFile::Commit() {
  if (!file_) throw std::runtime_error("already committed");
  const auto put = file_->PutInPlace();
  file_.reset();
  if (const auto* cause = std::get_if<std::string>(&put)) throw std::runtime_error(*cause);
}

}  // namespace qv::sprites
