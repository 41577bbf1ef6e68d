// Build tool: writes the C++ source of the built-in font (common/screen/bitmap_font.h).
//
//   font_embed OUTPUT.cc [FONT]
//
// FONT is an 8 x 16 PSF1 or PSF2 console font, gzip-compressed or not. Without FONT the
// source defines blank glyphs and kFontFound = false, and snapshots draw text as solid
// blocks. The output is written under a temporary name of its own and renamed, so an
// interrupted or failed run never leaves a source that the build would take as up to date.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "common/platform/replacement_file.h"
#include "tools/psf_font.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: font_embed OUTPUT.cc [FONT]\n");
    return 2;
  }
  const std::string output = argv[1];
  std::optional<qv::Cp437Font> font;
  std::string origin;
  if (argc == 3) {
    const std::string path = argv[2];
    auto read = qv::ReadPsfFont(path);
    if (const auto* error = std::get_if<std::string>(&read)) {
      std::fprintf(stderr, "font_embed: %s: %s\n", path.c_str(), error->c_str());
      return 1;
    }
    font = std::get<qv::Cp437Font>(read);
    origin = path.substr(path.find_last_of('/') + 1);
  }
  auto begun = qv::NewReplacementFile(output);
  if (const auto* error = std::get_if<std::string>(&begun)) {
    std::fprintf(stderr, "font_embed: cannot write %s: %s\n", output.c_str(), error->c_str());
    return 1;
  }
  qv::ReplacementFile& file = *std::get<std::unique_ptr<qv::ReplacementFile>>(begun);
  const std::string source = qv::FontSource(font ? &*font : nullptr, origin);
  std::fwrite(source.data(), 1, source.size(), file.stream());
  if (const auto written = file.PutInPlace();
      const auto* error = std::get_if<std::string>(&written)) {
    std::fprintf(stderr, "font_embed: cannot write %s: %s\n", output.c_str(), error->c_str());
    return 1;
  }
  return 0;
}
