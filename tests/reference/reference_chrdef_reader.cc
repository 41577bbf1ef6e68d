/*
 * Splits a text held in memory into items that end at a comma or a CR, and gives them back as
 * singles, longs or strings. Reading goes through Peek, which settles what the next byte is, and
 * Advance, which consumes it and keeps the line count and the CR flag. Numbers come through
 * ReadNumberItem before they are rounded, while ReadString parses its own items. Both kinds count
 * in items_, which goes into a failure's message with the line.
 */
#include "tests/reference/reference_chrdef_reader.h"

#include <span>
#include <string>

#include "definer/number_item.h"

namespace qv::reference {

ChrDefReader::ChrDefReader(InputFile& file) {
  char chunk[4096];
  for (std::size_t n; (n = file.Read(std::span<char>(chunk))) > 0;) text_.append(chunk, n);
}

// Steps over NULs for good, so they vanish even inside quotes, and gives the same byte again until
// Advance is called.
int ChrDefReader::Peek() {
  while (at_ < text_.size() && text_[at_] == '\0') ++at_;
  if (at_ == text_.size()) return kEndOfItems;
  if (text_[at_] == 26) {
    // Ctrl-Z: nothing after it is ever read.
    at_ = text_.size();
    return kEndOfItems;
  }
  return static_cast<unsigned char>(text_[at_]);
}

// Call only after a Peek that did not return kEndOfItems, as that is what puts at_ on a real byte.
void ChrDefReader::Advance() {
  if (text_[at_] == '\n') ++lines_;
  if (text_[at_] == '\r') saw_cr_ = true;
  ++at_;
}

void ChrDefReader::SkipBlanks() {
  for (int c = Peek(); c == ' '; c = Peek()) Advance();
}

void ChrDefReader::EndItemAfterValue() {
  SkipBlanks();
  if (Peek() == ',') return Advance();
  if (Peek() != '\r') return;
  Advance();
  if (Peek() == '\n') Advance();
}

void ChrDefReader::Fail(ErrorCode code, std::int64_t item, std::int64_t line) const {
  std::string where = "line " + std::to_string(line) + ", item " + std::to_string(item);
  if (text_.starts_with("\xEF\xBB\xBF")) where += "; the file begins with a UTF-8 byte-order mark";
  // LF does not end an unquoted string, so in a file without CR items can run together and the
  // input ends early.
  if (code == ErrorCode::kInputPastEndOfFile && lines_ > 1 && !saw_cr_) {
    where += "; the file's lines end in LF without CR";
  }
  throw RunTimeError(code, where);
}

NumberItem ChrDefReader::ReadNumberItem() {
  int c = Peek();
  while (c == ' ' || c == '\t' || c == '\n') {
    Advance();
    c = Peek();
  }
  if (c == kEndOfItems) Fail(ErrorCode::kInputPastEndOfFile, items_ + 1, lines_);
  ++items_;
  item_line_ = lines_;
  NumberItem n;
  c = ScanNumberItem(*this, n);
  while (c != kEndOfItems && c != ' ' && c != ',' && c != '\r') {
    Advance();
    c = Peek();
  }
  EndItemAfterValue();
  return n;
}

float ChrDefReader::ReadSingle() {
  const auto value = RoundToSingle(ReadNumberItem());
  if (!value) Fail(ErrorCode::kOverflow, items_, item_line_);
  return *value;
}

std::int32_t ChrDefReader::ReadLong() {
  const auto value = RoundToLong(ReadNumberItem());
  if (!value) Fail(ErrorCode::kOverflow, items_, item_line_);
  return *value;
}

bool ChrDefReader::ReadString(std::size_t keep, std::string& head) {
  SkipBlanks();
  int c = Peek();
  if (c == kEndOfItems) Fail(ErrorCode::kInputPastEndOfFile, items_ + 1, lines_);
  ++items_;
  head.clear();
  bool empty = true;
  if (c == '"') {
    Advance();
    while ((c = Peek()) != kEndOfItems) {
      const bool saw_cr = saw_cr_;
      Advance();
      if (c == '\r') saw_cr_ = saw_cr;  // inside the quotes a CR ends no line
      if (c == '"') {
        EndItemAfterValue();
        break;
      }
      empty = false;
      if (head.size() < keep) head.push_back(static_cast<char>(c));
    }
    return !empty;
  }
  // Blanks after the value has begun wait until a later character shows they are inner.
  std::string blanks;
  while ((c = Peek()) != kEndOfItems) {
    Advance();
    if (c == ',') break;
    if (c == '\r') {
      if (Peek() == '\n') Advance();
      break;
    }
    // An LF is dropped from the value, and a CR right after it goes too without ending the item.
    if (c == '\n') {
      if (Peek() == '\r') Advance();
      continue;
    }
    if (empty && (c == ' ' || c == '\t')) continue;
    empty = false;
    if (c == ' ') {
      // With keep 4, an A, two blanks and a B give all four characters; blanks at the end never
      // reach head.
      if (head.size() + blanks.size() < keep) blanks.push_back(' ');
      continue;
    }
    head += blanks;
    blanks.clear();
    if (head.size() < keep) head.push_back(static_cast<char>(c));
  }
  return !empty;
}

}  // namespace qv::reference
