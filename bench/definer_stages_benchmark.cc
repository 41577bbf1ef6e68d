// The cost of each stage of a definer record, per record: reading its items, drawing,
// capture, formatting, and writing its text to a file. In modes 11h, 12h and 13h, for the
// small and the large cell. Records are those of tools/generate_records.
//
//   definer_stages_benchmark [--benchmark_...]   (the output stage writes in the current
//                                                 directory)

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/platform/file_system.h"
#include "common/screen/display.h"
#include "definer/cell_geometry.h"
#include "definer/chrdef_reader.h"
#include "definer/shape_rasteriser.h"
#include "definer/sprite_writer.h"

namespace qv {
namespace {

struct Cell {
  int width, height;
};
constexpr Cell kSmall{16, 12};
constexpr Cell kLarge{32, 30};

Cell CellOf(const benchmark::State& state) { return state.range(1) ? kLarge : kSmall; }
ScreenMode ModeOf(const benchmark::State& state) { return static_cast<ScreenMode>(state.range(0)); }

// Row `r` of record `i`, as tools/generate_records makes them (twice as wide for the
// large cell).
std::string Row(long i, int r, const Cell& cell) {
  static const char* const kRows[] = {"       FF       ", "  F7777777777F  ", " 6EEFEE6EE6EEE6 ",
                                      "0123456789ABCDEF", "   AAAAAAAAAA   ", "                "};
  const std::string row = kRows[(i + r) % 6];
  return cell.width == 16 ? row : row + kRows[(i + r + 1) % 6];
}

// Records without end: the same few hundred of them again and again.
class RepeatedRecords : public InputFile {
 public:
  explicit RepeatedRecords(const Cell& cell) {
    for (long i = 0; i < 6 * 49; ++i) {
      text_ += std::to_string(1 + i % 98) + "\r\n";
      for (int r = 0; r < cell.height; ++r) {
        text_ += '"';
        text_ += Row(i, r, cell);
        text_ += "\"\r\n";
      }
    }
  }
  std::size_t Read(std::span<char> buffer) override {
    std::size_t n = 0;
    while (n < buffer.size()) {
      const std::size_t part = std::min(buffer.size() - n, text_.size() - at_);
      std::memcpy(buffer.data() + n, text_.data() + at_, part);
      n += part;
      at_ = (at_ + part) % text_.size();
    }
    return n;
  }
  std::int64_t Length() override { return 0; }
  std::int64_t Links() override { return 1; }
  void Close() noexcept override {}

 private:
  std::string text_;
  std::size_t at_ = 0;
};

// A file that takes every byte and keeps none.
class DiscardingOutput : public OutputFile {
 public:
  void Write(std::string_view bytes) override { benchmark::DoNotOptimize(bytes.data()); }
  void Close() override {}
};

RowTable Rows(long i, const Cell& cell) {
  RowTable rows;
  for (int r = 0; r < cell.height; ++r) rows[static_cast<std::size_t>(r + 1)] = Row(i, r, cell);
  return rows;
}

// The captured blocks of a few records, as formatting and output meet them.
std::vector<ImageBlockBuffer> Blocks(ScreenMode mode, const Cell& cell) {
  Display display(mode);
  std::vector<ImageBlockBuffer> blocks(12);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    draw_shape(display, Rows(static_cast<long>(i), cell), cell.width, cell.height);
    blocks[i].fill(0);
    capture_cell(display, cell.width, cell.height, blocks[i]);
  }
  return blocks;
}

void Reading(benchmark::State& state) {
  const Cell cell = CellOf(state);
  RepeatedRecords input(cell);
  ChrDefReader reader(input);
  std::string row;
  for (auto _ : state) {
    benchmark::DoNotOptimize(reader.ReadSingle());
    for (int r = 0; r < cell.height; ++r) {
      benchmark::DoNotOptimize(reader.ReadString(static_cast<std::size_t>(cell.width), row));
    }
  }
}

void Drawing(benchmark::State& state) {
  const Cell cell = CellOf(state);
  Display display(ModeOf(state));
  std::vector<RowTable> records;
  for (long i = 0; i < 6; ++i) records.push_back(Rows(i, cell));
  std::size_t i = 0;
  for (auto _ : state) {
    draw_shape(display, records[i++ % records.size()], cell.width, cell.height);
    benchmark::ClobberMemory();
  }
}

void Capture(benchmark::State& state) {
  const Cell cell = CellOf(state);
  Display display(ModeOf(state));
  draw_shape(display, Rows(0, cell), cell.width, cell.height);
  ImageBlockBuffer buffer{};
  for (auto _ : state) {
    capture_cell(display, cell.width, cell.height, buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
}

void Formatting(benchmark::State& state) {
  const std::vector<ImageBlockBuffer> blocks = Blocks(ModeOf(state), CellOf(state));
  DiscardingOutput out;
  std::size_t i = 0;
  for (auto _ : state) {
    write_shape_record(out, static_cast<float>(1 + i % 98), blocks[i % blocks.size()]);
    ++i;
  }
}

// Writing the records' text, formatted once beforehand, to a real file in the current
// directory, as the run does (one Write a record); a fresh file every 64 MiB.
void Output(benchmark::State& state) {
  const std::vector<ImageBlockBuffer> blocks = Blocks(ModeOf(state), CellOf(state));
  std::vector<std::string> texts;
  for (const ImageBlockBuffer& block : blocks) {
    struct Keeper : OutputFile {
      std::string text;
      void Write(std::string_view bytes) override { text.append(bytes); }
      void Close() override {}
    } keeper;
    write_shape_record(keeper, 1, block);
    texts.push_back(keeper.text);
  }
  const std::unique_ptr<FileSystem> files = NewFileSystem();
  const std::string name = "qvbench.out";
  std::unique_ptr<OutputFile> out;
  std::size_t written = 0, i = 0;
  for (auto _ : state) {
    if (!out || written > (64u << 20)) {
      state.PauseTiming();
      if (out) out->Close();
      out.reset();
      out = files->CreateReplacement(name);
      written = 0;
      state.ResumeTiming();
    }
    const std::string& text = texts[i++ % texts.size()];
    out->Write(text);
    written += text.size();
  }
  // A file never closed is removed with its object; a closed one stands under its name.
  out.reset();
  if (files->Stat(name)) files->Delete(name);
}

// Modes 11h, 12h, 13h by the small cell (0) and the large cell (1); 13h has no large
// block to capture, format or write (it does not fit the buffer).
void DrawingArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"mode", "large"});
  for (int mode : {0x11, 0x12, 0x13}) {
    for (int large : {0, 1}) b->Args({mode, large});
  }
}
void BlockArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"mode", "large"});
  for (int mode : {0x11, 0x12, 0x13}) {
    for (int large : {0, 1}) {
      if (mode != 0x13 || !large) b->Args({mode, large});
    }
  }
}

BENCHMARK(Reading)->ArgNames({"mode", "large"})->Args({0x12, 0})->Args({0x12, 1});
BENCHMARK(Drawing)->Apply(DrawingArgs);
BENCHMARK(Capture)->Apply(BlockArgs);
BENCHMARK(Formatting)->Apply(BlockArgs);
BENCHMARK(Output)->Apply(BlockArgs);

}  // namespace
}  // namespace qv

BENCHMARK_MAIN();
