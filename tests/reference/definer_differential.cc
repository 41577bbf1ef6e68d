#include "tests/reference/definer_differential.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/marker_file.h"
#include "common/runtime/run_time_error.h"
#include "common/screen/console.h"
#include "definer/cell_geometry.h"
#include "definer/chrdef_reader.h"
#include "definer/definer_run.h"
#include "tests/reference/reference_chrdef_reader.h"
#include "tests/reference/reference_record_stages.h"
#include "tests/support/captured_file.h"
#include "tests/support/capturing_sink.h"
#include "tests/support/counting_keyboard.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/string_input.h"

namespace qv::testing {
namespace {

std::string Bits(float value) { return std::to_string(std::bit_cast<std::uint32_t>(value)); }

// The items in the order the run reads them, each as text; a failure ends the list.
template <class Reader>
std::string ReadAsTheRunDoes(std::string_view input, std::vector<std::size_t> chunks) {
  StringInput file{std::string(input), std::move(chunks)};
  Reader reader(file);
  std::string items;
  try {
    const float size_code = reader.ReadSingle();
    items += "size " + Bits(size_code) + "\n";
    items += "background " + std::to_string(reader.ReadLong()) + "\n";
    const Cell& cell = CellForSizeCode(size_code);
    const auto width = static_cast<std::size_t>(cell.width);
    std::string head;
    for (float number = 0; number < kEndSentinel;) {
      number = reader.ReadSingle();
      items += "number " + Bits(number) + "\n";
      if (number == kEndSentinel) break;
      for (int row = 1; row <= cell.height; ++row) {
        items += reader.ReadString(width, head) ? "[" + head + "]\n" : "<empty>\n";
      }
    }
  } catch (const RunTimeError& e) {
    items += "error " + std::to_string(e.number()) + " [" + e.context() + "]\n";
  }
  return items;
}

// Everything a run leaves that someone could see; `stages` nothing for the program's own.
std::string RunWith(const RecordStages* stages, std::string_view input, ScreenMode mode) {
  MemoryFileSystem files;
  std::string marker(kMarkerLength, '.');
  marker[kStatusOffset] = 'V';
  files.Put(std::string(kMarkerName), marker);
  files.Put("qvchrdef.tmp", std::string(input));
  Display display(mode);
  CapturingSink sink;
  CountingKeyboard keyboard;
  CapturedFile diagnostics;
  {
    Console console(display, sink, keyboard);
    DefinerPlatform platform{files, console, diagnostics.get(), stages};
    RunDefiner(platform);
  }
  std::string seen;
  for (const std::string& name : files.Names()) {
    if (name == kMarkerName || name == "qvchrdef.tmp") continue;
    seen += name + ":\n" + files.Get(name).bytes + "\n";
  }
  seen += "stderr:\n" + diagnostics.Text();
  seen += "key waits " + std::to_string(keyboard.waits) + "\n";
  const ModeGeometry& g = display.geometry();
  seen += "text:\n";
  for (int r = 1; r <= g.rows; ++r) {
    for (int c = 1; c <= g.columns; ++c) seen += display.Cell(r, c);
    seen += '\n';
  }
  const Rgb background = display.palette(0);
  seen += "palette 0: " + std::to_string(background.red) + " " + std::to_string(background.green) +
          " " + std::to_string(background.blue) + "\npixels:\n";
  // The whole screen as one image block: every pixel's colour in one call, which keeps a
  // fuzzed run fast (pixel by pixel, this was most of its time).
  if (g.graphics) {
    std::string block(display.BlockSize(g.width, g.height), '\0');
    display.Capture(0, 0, g.width - 1, g.height - 1,
                    std::span(reinterpret_cast<std::uint8_t*>(block.data()), block.size()));
    seen += block;
  }
  return seen;
}

// Where two texts first differ, with a little of each around it.
std::string FirstDifference(const std::string& what, const std::string& program,
                            const std::string& reference) {
  std::size_t at = 0;
  while (at < program.size() && at < reference.size() && program[at] == reference[at]) ++at;
  const std::size_t from = at < 60 ? 0 : at - 60;
  return what + " differ at byte " + std::to_string(at) +
         ":\n  program:   " + program.substr(from, 120) +
         "\n  reference: " + reference.substr(from, 120);
}

}  // namespace

std::string CompareDefinerPaths(std::string_view input, ScreenMode mode) {
  const std::string expected_items = ReadAsTheRunDoes<reference::ChrDefReader>(input, {4096});
  // One byte at a time, a few, reads of changing sizes above the sixteen bytes the scans
  // take at once (so that a read ends at every place within such a step), and all at once.
  const std::vector<std::vector<std::size_t>> schedules = {
      {1}, {7}, {17, 3, 33, 16, 61, 18, 2, 47}, {std::size_t{1} << 20}};
  for (const std::vector<std::size_t>& chunks : schedules) {
    const std::string items = ReadAsTheRunDoes<ChrDefReader>(input, chunks);
    if (items != expected_items) {
      std::string sizes;
      for (std::size_t chunk : chunks) sizes += (sizes.empty() ? "" : ",") + std::to_string(chunk);
      return FirstDifference("items read " + sizes + " bytes at a time", items, expected_items);
    }
  }
  const std::string seen = RunWith(nullptr, input, mode);
  const std::string expected = RunWith(&reference::kRecordStages, input, mode);
  if (seen != expected) return FirstDifference("runs", seen, expected);
  return "";
}

}  // namespace qv::testing
