/*
 * Puts a PngFile behind exceptions: each call's error text becomes a FileFailure that carries the
 * path. Finish gives up the PngFile, so no row may follow it.
 */
#include "sprites/png_row_writer.h"

#include <variant>

#include "sprites/file_failure.h"

namespace qv::sprites {
namespace {

void ThrowIfFailed(const std::string& path,
                   const std::variant<std::monostate, std::string>& result) {
  if (const auto* cause = std::get_if<std::string>(&result)) throw FileFailure(path, *cause);
}

}  // namespace

PngRowWriter::PngRowWriter(const std::string& path, int width, int height, Channels channels)
    : path_(path) {
  auto begun = NewPngFile(path, width, height, channels);
  if (const auto* cause = std::get_if<std::string>(&begun)) throw FileFailure(path, *cause);
  png_ = std::move(std::get<std::unique_ptr<PngFile>>(begun));
}

PngRowWriter::~PngRowWriter() = default;

void PngRowWriter::WriteRow(std::span<const std::uint8_t> row) {
  ThrowIfFailed(path_, png_->WriteRow(row));
}

void PngRowWriter::Finish() {
  const auto finished = png_->Finish();
  // The outcome is already held in `finished`, so the file object ends here whether or not the
  // next line throws.
  png_.reset();
  ThrowIfFailed(path_, finished);
}

}  // namespace qv::sprites
