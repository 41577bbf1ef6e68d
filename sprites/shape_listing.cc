/*
 * Collects a listing in text_ and hands it to the sink in pieces. The constructor adds the
 * heading, Add one shape at a time, and Finish the ending. Finish must be called, since the
 * destructor does not write what is still held.
 */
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
  const std::string_view data = form_ == Form::kBasic ? "DATA " : "";
  if (form_ == Form::kBasic) {
    text_.append(data).append("\"").append(std::to_string(number)).append("\"\r\n");
  } else {
    text_.append(std::to_string(number)).append("\r\n");
  }
  for (const std::string& row : rows) text_.append(data).append("\"").append(row).append("\"\r\n");
  // Checked after a whole shape, so a piece never ends inside one and may run somewhat past
  // kPiece.
  if (text_.size() >= kPiece) {
    write_(text_);
    text_.clear();
  }
}

void ShapeListing::Finish() {
  if (form_ == Form::kCharacterFile) Line(std::to_string(kEndSentinel));
  write_(text_);
  text_.clear();
}

void ShapeListing::Line(std::string_view text) { text_.append(text).append("\r\n"); }

}  // namespace qv::sprites
