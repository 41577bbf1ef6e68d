#include "tests/reference/reference_chrdef_reader.h"

#include <span>
#include <string>

#include "definer/number_item.h"

namespace qv::reference {

namespace {

constexpr char kCtrlZ = 26;
// A small buffer, so that items often straddle a refill.
constexpr std::size_t kBufferBytes = 61;

}  // namespace

ChrDefReader::ChrDefReader(InputFile& file) : file_(file), buffer_(kBufferBytes) {}

int ChrDefReader::Peek() {
  for (;;) {
    if (pos_ == end_) {
      if (at_end_) return kEndOfItems;
      pos_ = 0;
      end_ = file_.Read(std::span<char>(buffer_));
      if (end_ == 0) {
        at_end_ = true;
        return kEndOfItems;
      }
    }
    const char c = buffer_[pos_];
    if (c == '\0') {
      ++pos_;
      continue;
    }
    if (c == kCtrlZ) {
      at_end_ = true;
      pos_ = end_ = 0;
      return kEndOfItems;
    }
    return static_cast<unsigned char>(c);
  }
}

void ChrDefReader::Advance() {
  if (buffer_[pos_] == '\n') ++lf_count_;
  ++pos_;
}

void ChrDefReader::SkipBlanks() {
  while (Peek() == ' ') Advance();
}

void ChrDefReader::EndItemAfterValue() {
  SkipBlanks();
  const int c = Peek();
  if (c == ',') {
    Advance();
  } else if (c == '\r') {
    Advance();
    if (Peek() == '\n') Advance();
  }
}

void ChrDefReader::Fail(ErrorCode code, std::int64_t item) const {
  throw RunTimeError(code,
                     "line " + std::to_string(lf_count_ + 1) + ", item " + std::to_string(item));
}

NumberItem ChrDefReader::ReadNumberItem() {
  int c = Peek();
  while (c == ' ' || c == '\t' || c == '\n') {
    Advance();
    c = Peek();
  }
  if (c == kEndOfItems) Fail(ErrorCode::kInputPastEndOfFile, items_begun_ + 1);
  ++items_begun_;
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
  if (!value) Fail(ErrorCode::kOverflow, items_begun_);
  return *value;
}

std::int32_t ChrDefReader::ReadLong() {
  const auto value = RoundToLong(ReadNumberItem());
  if (!value) Fail(ErrorCode::kOverflow, items_begun_);
  return *value;
}

bool ChrDefReader::ReadString(std::size_t keep, std::string& head) {
  SkipBlanks();
  int c = Peek();
  if (c == kEndOfItems) Fail(ErrorCode::kInputPastEndOfFile, items_begun_ + 1);
  ++items_begun_;
  head.clear();
  bool empty = true;
  if (c == '"') {
    Advance();
    while ((c = Peek()) != kEndOfItems) {
      Advance();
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
    if (c == '\n') {
      if (Peek() == '\r') Advance();
      continue;
    }
    if (empty && (c == ' ' || c == '\t')) continue;
    empty = false;
    if (c == ' ') {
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
