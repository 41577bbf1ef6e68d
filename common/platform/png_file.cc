/*
 * Writes a picture already in memory by feeding its rows, top first, to the row-by-row writer,
 * stopping at the first failure and passing its cause on.
 */
#include "common/platform/png_file.h"

namespace qv {

std::variant<std::monostate, std::string> WritePng(const std::string& path,
                                                   const std::vector<std::uint8_t>& rgb, int width,
                                                   int height) {
  auto begun = NewPngFile(path, width, height, PngFile::Channels::kRgb);
  if (auto* cause = std::get_if<std::string>(&begun)) return *cause;
  PngFile& png = *std::get<std::unique_ptr<PngFile>>(begun);
  const auto row_bytes = static_cast<std::size_t>(width) * 3;
  for (int y = 0; y < height; ++y) {
    // `rgb` must hold at least width x height x 3 bytes, since a subspan past its end is undefined
    // behaviour.
    const auto written =
        png.WriteRow(std::span(rgb).subspan(static_cast<std::size_t>(y) * row_bytes, row_bytes));
    if (std::holds_alternative<std::string>(written)) return written;
  }
  return png.Finish();
}

}  // namespace qv
