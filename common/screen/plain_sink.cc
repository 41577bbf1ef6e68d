#include <cstdio>
#include <optional>
#include <string>

#include "common/screen/code_page_437.h"
#include "common/screen/display_sink.h"

namespace qv {
namespace {

// For output that is no terminal (a pipe, a log): the text grid once per picture, without
// any screen control, so the outcome of a run can be read, grepped and compared.
class PlainSink : public DisplaySink {
 public:
  explicit PlainSink(std::FILE* out) : out_(out) {}

  void BeforeKeyWait(const Display& display) override { PrintIfChanged(display); }
  void BeforeEnd(const Display& display) override { PrintIfChanged(display); }

 private:
  void PrintIfChanged(const Display& display) {
    if (printed_generation_ == display.generation()) return;
    printed_generation_ = display.generation();
    const ModeGeometry& g = display.geometry();
    std::string text;
    std::size_t kept = 0;  // length of `text` up to the last row that is not empty
    for (int row = 1; row <= g.rows; ++row) {
      int length = g.columns;
      while (length > 0 && ShowsBlank(display.Cell(row, length))) --length;
      for (int column = 1; column <= length; ++column) AppendCell(text, display.Cell(row, column));
      text += '\n';
      if (length > 0) kept = text.size();
    }
    std::fwrite(text.data(), 1, kept, out_);
    std::fflush(out_);
  }

  std::FILE* out_;
  std::optional<std::uint64_t> printed_generation_;
};

}  // namespace

std::unique_ptr<DisplaySink> NewPlainSink(std::FILE* out) {
  return std::make_unique<PlainSink>(out);
}

}  // namespace qv
