#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/platform/png_file.h"
#include "common/platform/replacement_file.h"
#include "common/runtime/ascii_case.h"
#include "common/runtime/shown_value.h"
#include "common/screen/bitmap_font.h"
#include "common/screen/code_page_437.h"
#include "common/screen/display_sink.h"

namespace qv {
namespace {

std::string SnapshotText(const Display& display) {
  const ModeGeometry& g = display.geometry();
  std::string text;
  for (int row = 1; row <= g.rows; ++row) {
    for (int column = 1; column <= g.columns; ++column) {
      AppendCell(text, display.CellPrinted(row, column) ? display.Cell(row, column) : ' ');
    }
    text += '\n';
  }
  return text;
}

// One byte per glyph row, the leftmost pixel in the top bit.
std::uint8_t GlyphRow(char cell, int row, int cell_height) {
  const auto code = static_cast<unsigned char>(cell);
  if (!kFontFound) return ShowsBlank(cell) ? 0x00 : 0xFF;
  return cell_height == 8 ? kFont8x8[code][row] : kFont8x16[code][row];
}

// The picture as 8-bit RGB rows: pixels through the palette, printed cells drawn over them
// in the mode's text colour on colour 0, as the PC draws text in a graphics mode.
std::vector<std::uint8_t> SnapshotImage(const Display& display) {
  const ModeGeometry& g = display.geometry();
  const std::vector<Rgb8> colours = ToRgb8(display.palette());
  std::vector<std::uint8_t> image(static_cast<std::size_t>(g.width) * g.height * 3);
  auto put = [&](int x, int y, const Rgb8& c) {
    std::uint8_t* p = &image[(static_cast<std::size_t>(y) * g.width + x) * 3];
    p[0] = c.red, p[1] = c.green, p[2] = c.blue;
  };
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) put(x, y, colours[display.Pixel(x, y)]);
  }
  const Rgb8& ink = colours[static_cast<std::size_t>(g.text_colour)];
  const Rgb8& paper = colours[0];
  for (int row = 1; row <= g.rows; ++row) {
    for (int column = 1; column <= g.columns; ++column) {
      if (!display.CellPrinted(row, column)) continue;
      const char cell = display.Cell(row, column);
      for (int dy = 0; dy < g.cell_height; ++dy) {
        const std::uint8_t bits = GlyphRow(cell, dy, g.cell_height);
        for (int dx = 0; dx < g.cell_width; ++dx) {
          put((column - 1) * g.cell_width + dx, (row - 1) * g.cell_height + dy,
              (bits & (0x80 >> dx)) ? ink : paper);
        }
      }
    }
  }
  return image;
}

// Replaces `path` with `text`, as WritePng does with a picture. Returns the cause of a
// failure instead of nothing.
std::variant<std::monostate, std::string> WriteText(const std::string& path,
                                                    const std::string& text) {
  auto begun = NewReplacementFile(path);
  if (auto* cause = std::get_if<std::string>(&begun)) return *cause;
  ReplacementFile& file = *std::get<std::unique_ptr<ReplacementFile>>(begun);
  if (std::fwrite(text.data(), 1, text.size(), file.stream()) != text.size()) {
    return std::string(std::strerror(errno));
  }
  return file.PutInPlace();
}

std::variant<std::monostate, std::string> WriteTextSnapshot(const std::string& path,
                                                            const Display& display) {
  return WriteText(path, SnapshotText(display));
}

std::variant<std::monostate, std::string> WritePngSnapshot(const std::string& path,
                                                           const Display& display) {
  const ModeGeometry& g = display.geometry();
  return WritePng(path, SnapshotImage(display), g.width, g.height);
}

// The files of one snapshot: the suffix each has after the prefix, and how it is written.
// Returns the cause of a failure instead of nothing.
struct SnapshotFile {
  const char* suffix;
  std::variant<std::monostate, std::string> (*write)(const std::string& path,
                                                     const Display& display);
};
constexpr SnapshotFile kSnapshotFiles[] = {{".txt", WriteTextSnapshot}, {".png", WritePngSnapshot}};

// The name of `names` that the file `path` has, ignoring ASCII case. Its directory is not
// looked at: a kit's file name is refused wherever the path leads, which costs nothing but
// a snapshot under another name.
std::optional<std::string> KitFileAt(const std::string& path,
                                     const std::vector<std::string>& names) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  for (const std::string& name : names) {
    if (EqualIgnoringAsciiCase(base, name)) return name;
  }
  return std::nullopt;
}

class SnapshotSink : public DisplaySink {
 public:
  SnapshotSink(std::string prefix, std::FILE* diagnostics,
               const std::vector<std::string>& keep_clear_of)
      : prefix_(std::move(prefix)), diagnostics_(diagnostics) {
    for (const SnapshotFile& file : kSnapshotFiles) {
      if (const std::optional<std::string> kept = KitFileAt(prefix_ + file.suffix, keep_clear_of)) {
        std::fprintf(diagnostics_,
                     "snapshot: %s would replace the kit's file %s; no snapshot is written\n",
                     Shown(file).c_str(), kept->c_str());
        refused_ = true;
        return;
      }
    }
  }

  void BeforeKeyWait(const Display& display) override { Write(display); }
  void BeforeEnd(const Display& display) override { Write(display); }

 private:
  void Write(const Display& display) {
    if (refused_) return;
    for (const SnapshotFile& file : kSnapshotFiles) Replace(file, display);
  }

  // A snapshot is a diagnostic aid, not part of the run: a failure is told and passed over.
  // Each file is written whole under a temporary name and then renamed, so whoever watches
  // PREFIX.txt or PREFIX.png never sees half of one.
  void Replace(const SnapshotFile& file, const Display& display) {
    const std::variant<std::monostate, std::string> written =
        file.write(prefix_ + file.suffix, display);
    if (std::holds_alternative<std::monostate>(written)) return;
    std::fprintf(diagnostics_, "snapshot: cannot write %s: %s\n", Shown(file).c_str(),
                 std::get<std::string>(written).c_str());
  }

  // The path of `file` as a message shows it: the prefix is a setting's value, which is
  // shown escaped and cut (ShownValue), then the suffix.
  std::string Shown(const SnapshotFile& file) const { return ShownValue(prefix_) + file.suffix; }

  std::string prefix_;
  std::FILE* diagnostics_;
  bool refused_ = false;  // it would replace one of the kit's files
};

}  // namespace

std::unique_ptr<DisplaySink> NewSnapshotSink(std::string prefix, std::FILE* diagnostics,
                                             const std::vector<std::string>& keep_clear_of) {
  return std::make_unique<SnapshotSink>(std::move(prefix), diagnostics, keep_clear_of);
}

}  // namespace qv
