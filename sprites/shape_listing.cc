#include "sprites/shape_listing.h"

namespace qv::sprites {

ShapeListing::ShapeListing(Form form, const Cell& cell, std::int64_t background, TextSink write)
    : form_(form), write_(std::move(write)) {
  if (form_ == Form::kCharacterFile) {
    Line(std::to_string(cell.size_code));
    Line(std::to_string(background < 0 ? -1 : background));
  } else {
    Line("REM Shapes in the " + std::string(cell.name) + " cell: a character number, then " +
         std::to_string(cell.height) + " rows of " + std::to_string(cell.width) + " colour digits");
  }
}

void ShapeListing::Add(int number, const std::vector<std::string>& rows) {
  const std::string quote = "\"";
  const std::string data = form_ == Form::kBasic ? "DATA " : "";
  if (form_ == Form::kBasic) {
    Line(data + quote + std::to_string(number) + quote);
  } else {
    Line(std::to_string(number));
  }
  for (const std::string& row : rows) Line(data + quote + row + quote);
}

void ShapeListing::Finish() {
  if (form_ == Form::kCharacterFile) Line(std::to_string(kEndSentinel));
}

void ShapeListing::Line(std::string_view text) {
  line_.assign(text).append("\r\n");
  write_(line_);
}

}  // namespace qv::sprites
