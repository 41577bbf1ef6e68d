#include "sprites/png_row_writer.h"

#include <stdexcept>
#include <variant>

namespace qv::sprites {
namespace {

void ThrowIfFailed(const std::variant<std::monostate, std::string>& result) {
  if (const auto* cause = std::get_if<std::string>(&result)) throw std::runtime_error(*cause);
}

}  // namespace

PngRowWriter::PngRowWriter(const std::string& path, int width, int height, Channels channels) {
  auto begun = NewPngFile(path, width, height, channels);
  if (const auto* cause = std::get_if<std::string>(&begun)) throw std::runtime_error(*cause);
  png_ = std::move(std::get<std::unique_ptr<PngFile>>(begun));
}

PngRowWriter::~PngRowWriter() = default;

void PngRowWriter::WriteRow(std::span<const std::uint8_t> row) {
  ThrowIfFailed(png_->WriteRow(row));
}

void PngRowWriter::Finish() {
  const auto finished = png_->Finish();
  png_.reset();
  ThrowIfFailed(finished);
}

}  // namespace qv::sprites
