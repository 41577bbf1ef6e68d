// Writes the palette files of the tools archive into DIR, from the programs' own palette
// table as qvsprites --grid draws it, so that an artist's editor holds exactly the colours
// the import takes: quorva-2 (mode 11), quorva-16 (the colours of a shape in modes 12 and
// 13) and quorva-256 (the whole of mode 13), each as a GIMP palette (.gpl, which Aseprite,
// Krita and LibreSprite also read), a JASC palette (.pal) and one RRGGBB a line (.hex).
//
//   palette_files DIR

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/screen/display.h"
#include "common/screen/rgb.h"
#include "sprites/shape_palette.h"

namespace {

struct PaletteFile {
  const char* name;
  const char* title;
  qv::ScreenMode mode;
  std::size_t colours;
};

std::string Gimp(const PaletteFile& file, const std::vector<qv::Rgb8>& colours) {
  std::string text = std::string("GIMP Palette\nName: ") + file.title + "\nColumns: 16\n#\n";
  char line[64];
  for (std::size_t n = 0; n < colours.size(); ++n) {
    std::snprintf(line, sizeof line, "%3d %3d %3d\tColour %zu\n", colours[n].red, colours[n].green,
                  colours[n].blue, n);
    text += line;
  }
  return text;
}

// As Paint Shop Pro wrote it, CR LF ended.
std::string Jasc(const std::vector<qv::Rgb8>& colours) {
  std::string text = "JASC-PAL\r\n0100\r\n" + std::to_string(colours.size()) + "\r\n";
  char line[32];
  for (const qv::Rgb8& c : colours) {
    std::snprintf(line, sizeof line, "%d %d %d\r\n", c.red, c.green, c.blue);
    text += line;
  }
  return text;
}

std::string Hex(const std::vector<qv::Rgb8>& colours) {
  std::string text;
  char line[16];
  for (const qv::Rgb8& c : colours) {
    std::snprintf(line, sizeof line, "%02X%02X%02X\n", c.red, c.green, c.blue);
    text += line;
  }
  return text;
}

bool Write(const std::string& path, const std::string& text) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) {
    std::fprintf(stderr, "palette_files: %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "palette_files: %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: palette_files DIR\n");
    return 2;
  }
  const std::string directory = argv[1];
  const PaletteFile files[] = {
      {"quorva-2", "Quorva, mode 11 (2 colours)", qv::ScreenMode::kTwoColour, 2},
      {"quorva-16", "Quorva, modes 12 and 13 (the 16 colours of shapes)",
       qv::ScreenMode::kSixteenColour, 16},
      {"quorva-256", "Quorva, mode 13 (256 colours; shapes take the first 16)",
       qv::ScreenMode::kTwoFiftySix, 256},
  };
  for (const PaletteFile& file : files) {
    std::vector<qv::Rgb8> colours = *qv::sprites::ShapePalette(file.mode, -1);
    if (colours.size() != file.colours) {
      std::fprintf(stderr, "palette_files: %s: the mode has %zu colours, not %zu\n", file.name,
                   colours.size(), file.colours);
      return 1;
    }
    const std::string base = directory + "/" + file.name;
    if (!Write(base + ".gpl", Gimp(file, colours)) || !Write(base + ".pal", Jasc(colours)) ||
        !Write(base + ".hex", Hex(colours))) {
      return 1;
    }
  }
  return 0;
}
