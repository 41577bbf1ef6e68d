#include "sprites/replacing_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <variant>

#include "sprites/file_failure.h"

namespace qv::sprites {

namespace {

std::unique_ptr<ReplacementFile> Begin(const std::string& path) {
  auto begun = NewReplacementFile(path);
  if (const auto* cause = std::get_if<std::string>(&begun)) throw FileFailure(path, *cause);
  return std::move(std::get<std::unique_ptr<ReplacementFile>>(begun));
}

}  // namespace

ReplacingFile::ReplacingFile(const std::string& path) : ReplacingFile(path, Begin(path)) {}

ReplacingFile::ReplacingFile(std::string path, std::unique_ptr<ReplacementFile> file)
    : path_(std::move(path)), file_(std::move(file)) {}

// An uncommitted file is removed by the replacement's own end.
ReplacingFile::~ReplacingFile() = default;

void ReplacingFile::Write(std::string_view text) {
  if (!file_) throw FileFailure(path_, "already committed");
  // A stream need not say why a write fell short: errno is cleared first, and a failure
  // that left it so is an I/O error, not whatever an earlier call left there.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file_->stream()) != text.size()) {
    throw FileFailure(path_, std::strerror(errno != 0 ? errno : EIO));
  }
}

void ReplacingFile::Commit() {
  if (!file_) throw FileFailure(path_, "already committed");
  const auto put = file_->PutInPlace();
  file_.reset();
  if (const auto* cause = std::get_if<std::string>(&put)) throw FileFailure(path_, *cause);
}

}  // namespace qv::sprites
