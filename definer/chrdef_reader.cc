#include "definer/chrdef_reader.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <span>
#include <string>

#include "definer/number_item.h"

namespace qv {

namespace {

constexpr char kCtrlZ = 26;

// The bytes that end a run of bytes which no longer matter to an item (once its head is
// full): what can end the item, and the bytes Peek treats specially.
using StopSet = std::array<bool, 256>;
constexpr StopSet MakeStops(std::string_view bytes) {
  StopSet stops{};
  for (char c : bytes) stops[static_cast<unsigned char>(c)] = true;
  stops[0] = stops[static_cast<unsigned char>(kCtrlZ)] = true;
  return stops;
}
constexpr StopSet kUnquotedStops = MakeStops(",\r\n");
constexpr StopSet kQuotedStops = MakeStops("\"");

}  // namespace

ChrDefReader::ChrDefReader(InputFile& file) : file_(file), buffer_(kBufferBytes) {}

void ChrDefReader::SkipUntil(const std::array<bool, 256>& stops) {
  for (;;) {
    if (pos_ == end_ && !Refill()) return;
    const char* const begin = buffer_.data() + pos_;
    const char* const end = buffer_.data() + end_;
    const char* at = begin;
    std::int64_t line_feeds = 0;
    while (at < end && !stops[static_cast<unsigned char>(*at)]) {
      line_feeds += *at == '\n';
      ++at;
    }
    lf_count_ += line_feeds;
    pos_ += static_cast<std::size_t>(at - begin);
    offset_ += at - begin;
    if (at < end) return;
  }
}

bool ChrDefReader::Refill() {
  if (at_end_) return false;
  pos_ = 0;
  end_ = file_.Read(std::span<char>(buffer_));
  if (end_ == 0) at_end_ = true;
  return end_ != 0;
}

int ChrDefReader::Peek() {
  for (;;) {
    if (pos_ == end_ && !Refill()) return kEndOfItems;
    const char c = buffer_[pos_];
    if (c == '\0') {
      ++pos_;
      ++offset_;
      continue;
    }
    if (c == kCtrlZ) {
      // Nothing after Ctrl-Z is ever read.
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
  ++offset_;
}

void ChrDefReader::SkipBlanks() {
  while (Peek() == ' ') Advance();
}

void ChrDefReader::ConsumeCrLf() {
  Advance();
  if (Peek() == '\n') Advance();
}

void ChrDefReader::EndItemAfterValue() {
  SkipBlanks();
  const int c = Peek();
  if (c == ',') {
    Advance();
  } else if (c == '\r') {
    ConsumeCrLf();
  }
}

void ChrDefReader::Fail(ErrorCode code, std::int64_t item) const {
  throw RunTimeError(code, "line " + std::to_string(line()) + ", item " + std::to_string(item));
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
  // Whatever follows the number within the item is ignored.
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

RowString ChrDefReader::ReadString(std::size_t keep) {
  RowString row;
  row.empty = !ReadString(keep, row.head);
  return row;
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
      if (!empty && head.size() >= keep) {
        // The rest of a long row cannot change what is kept: skip it a buffer at a time.
        SkipUntil(kQuotedStops);
        if ((c = Peek()) == kEndOfItems) break;
      }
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

  // Blanks after the value has begun are only counted: they are kept when a later
  // character follows them and dropped as trailing blanks otherwise. The count stops where
  // they could no longer reach the head.
  std::size_t pending_blanks = 0;
  while ((c = Peek()) != kEndOfItems) {
    if (!empty && head.size() >= keep) {
      SkipUntil(kUnquotedStops);
      if ((c = Peek()) == kEndOfItems) break;
    }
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
    if (empty) {
      if (c == ' ' || c == '\t') continue;
      empty = false;
    } else if (c == ' ') {
      if (head.size() + pending_blanks < keep) ++pending_blanks;
      continue;
    }
    head.append(pending_blanks, ' ');
    pending_blanks = 0;
    if (head.size() < keep) head.push_back(static_cast<char>(c));
  }
  return !empty;
}

}  // namespace qv
