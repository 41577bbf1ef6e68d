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
  // The shape's lines are written at once.
  const std::string_view data = form_ == Form::kBasic ? "DATA " : "";
  text_.clear();
  if (form_ == Form::kBasic) {
    text_.append(data).append("\"").append(std::to_string(number)).append("\"\r\n");
  } else {
    text_.append(std::to_string(number)).append("\r\n");
  }
  for (const std::string& row : rows) text_.append(data).append("\"").append(row).append("\"\r\n");
  write_(text_);
}

void ShapeListing::Finish() {
  if (form_ == Form::kCharacterFile) Line(std::to_string(kEndSentinel));
}

void ShapeListing::Line(std::string_view text) {
  text_.assign(text).append("\r\n");
  write_(text_);
}

}  // namespace qv::sprites
