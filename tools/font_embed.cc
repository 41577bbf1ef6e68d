// Build tool: writes the C++ source of the built-in font (common/screen/bitmap_font.h).
//
//   font_embed OUTPUT.cc [FONT]
//
// FONT is an 8 x 16 PSF1 or PSF2 console font, gzip-compressed or not. Without FONT the
// source defines blank glyphs and kFontFound = false, and snapshots draw text as solid
// blocks. The output is written under a temporary name and renamed, so an interrupted or
// failed run never leaves a source that the build would take as up to date.

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <variant>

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
  const std::string temporary = output + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << qv::FontSource(font ? &*font : nullptr, origin);
    out.close();
    if (!out) {
      std::fprintf(stderr, "font_embed: cannot write %s\n", temporary.c_str());
      std::remove(temporary.c_str());
      return 1;
    }
  }
  if (std::rename(temporary.c_str(), output.c_str()) != 0) {
    std::perror(("font_embed: " + output).c_str());
    std::remove(temporary.c_str());
    return 1;
  }
  return 0;
}
