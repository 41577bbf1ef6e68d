#include "definer/chrdef_reader.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "definer/number_item.h"

namespace qv {

namespace {

constexpr char kCtrlZ = 26;

// Bytes that stop a run of bytes scanned a buffer at a time. NUL (passed over) and Ctrl-Z
// (the end of the file) stop every run.
using ByteSet = std::array<bool, 256>;
constexpr ByteSet MakeStops(std::string_view bytes) {
  ByteSet stops{};
  for (char c : bytes) stops[static_cast<unsigned char>(c)] = true;
  stops[0] = stops[static_cast<unsigned char>(kCtrlZ)] = true;
  return stops;
}
// A quoted value runs to the closing quote.
constexpr ByteSet kQuotedStops = MakeStops("\"");
// An unquoted value: what ends it, and the blanks, tabs and line feeds that are not simply
// part of it.
constexpr ByteSet kUnquotedStops = MakeStops(",\r\n \t");
// An unquoted value whose head is full: only what can end it matters.
constexpr ByteSet kUnquotedEnds = MakeStops(",\r\n");

bool EndsNumber(char c) { return c == ' ' || c == ',' || c == '\r'; }

}  // namespace

ChrDefReader::ChrDefReader(InputFile& file) : file_(file), buffer_(kBufferBytes) {}

bool ChrDefReader::Refill() {
  if (at_end_) return false;
  pos_ = 0;
  end_ = file_.Read(std::span<char>(buffer_));
  if (end_ == 0) at_end_ = true;
  return end_ != 0;
}

void ChrDefReader::ReachEnd() {
  // Nothing after Ctrl-Z is ever read.
  at_end_ = true;
  pos_ = end_ = 0;
}

std::string_view ChrDefReader::TakeRunUntil(const ByteSet& stops) {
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
  return std::string_view(begin, static_cast<std::size_t>(at - begin));
}

int ChrDefReader::Peek() {
  for (;;) {
    if (pos_ == end_ && !Refill()) return kEndOfItems;
    const char c = buffer_[pos_];
    if (c == '\0') {
      ++pos_;
      continue;
    }
    if (c == kCtrlZ) {
      ReachEnd();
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
  while (Peek() == ' ') ++pos_;
}

void ChrDefReader::EndItemAfterValue() {
  // The usual case, CR LF right after the value, without a look at every rule.
  if (end_ - pos_ >= 2 && buffer_[pos_] == '\r' && buffer_[pos_ + 1] == '\n') {
    pos_ += 2;
    ++lf_count_;
    return;
  }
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
  throw RunTimeError(code, "line " + std::to_string(line()) + ", item " + std::to_string(item));
}

bool ChrDefReader::ReadNumberItem(std::int32_t& small, NumberItem& n) {
  int c = Peek();
  while (c == ' ' || c == '\t' || c == '\n') {
    Advance();
    c = Peek();
  }
  if (c == kEndOfItems) Fail(ErrorCode::kInputPastEndOfFile, items_begun_ + 1);
  ++items_begun_;

  // A sign and up to nine digits ended by a blank, comma or CR, all in the buffer: its
  // value is exact in 32 bits, so it needs none of the general rounding.
  const char* at = buffer_.data() + pos_;
  const char* const end = buffer_.data() + end_;
  const bool negative = *at == '-';
  if (*at == '-' || *at == '+') ++at;
  const char* const digits = at;
  std::int32_t value = 0;
  while (at < end && at - digits < 9 && *at >= '0' && *at <= '9')
    value = value * 10 + (*at++ - '0');
  if (at > digits && at < end && EndsNumber(*at)) {
    pos_ = static_cast<std::size_t>(at - buffer_.data());
    small = negative ? -value : value;
    EndItemAfterValue();
    return true;
  }

  c = ScanNumberItem(*this, n);
  // Whatever follows the number within the item is ignored.
  while (c != kEndOfItems && !EndsNumber(static_cast<char>(c))) {
    Advance();
    c = Peek();
  }
  EndItemAfterValue();
  return false;
}

float ChrDefReader::ReadSingle() {
  std::int32_t small;
  NumberItem n;
  // The conversion of an integer this small to float is correctly rounded, as the
  // general rounding is.
  if (ReadNumberItem(small, n)) return static_cast<float>(small);
  const auto value = RoundToSingle(n);
  if (!value) Fail(ErrorCode::kOverflow, items_begun_);
  return *value;
}

std::int32_t ChrDefReader::ReadLong() {
  std::int32_t small;
  NumberItem n;
  if (ReadNumberItem(small, n)) return small;
  const auto value = RoundToLong(n);
  if (!value) Fail(ErrorCode::kOverflow, items_begun_);
  return *value;
}

bool ChrDefReader::ReadString(std::size_t keep, std::string& head) {
  SkipBlanks();
  const int c = Peek();
  if (c == kEndOfItems) Fail(ErrorCode::kInputPastEndOfFile, items_begun_ + 1);
  ++items_begun_;
  head.clear();
  if (c == '"') {
    ++pos_;
    return ReadQuoted(keep, head);
  }
  return ReadUnquoted(keep, head);
}

bool ChrDefReader::ReadQuoted(std::size_t keep, std::string& head) {
  bool empty = true;
  for (;;) {
    if (pos_ == end_ && !Refill()) return !empty;
    const std::string_view run = TakeRunUntil(kQuotedStops);
    if (!run.empty()) {
      empty = false;
      head.append(run.data(), std::min(run.size(), keep - head.size()));
    }
    if (pos_ == end_) continue;
    const char stop = buffer_[pos_++];
    if (stop == '"') {
      EndItemAfterValue();
      return !empty;
    }
    if (stop == kCtrlZ) {
      ReachEnd();
      return !empty;
    }
  }
}

bool ChrDefReader::ReadUnquoted(std::size_t keep, std::string& head) {
  bool empty = true;
  // Blanks after the value has begun are only counted: they are kept when a later
  // character follows them and dropped as trailing blanks otherwise. The count stops where
  // they could no longer reach the head.
  std::size_t pending_blanks = 0;
  for (;;) {
    if (pos_ == end_ && !Refill()) return !empty;
    if (!empty && head.size() >= keep) {
      // The rest of a long value cannot change what is kept.
      TakeRunUntil(kUnquotedEnds);
    } else if (const std::string_view run = TakeRunUntil(kUnquotedStops); !run.empty()) {
      empty = false;
      head.append(pending_blanks, ' ');
      pending_blanks = 0;
      head.append(run.data(), std::min(run.size(), keep - head.size()));
    }
    if (pos_ == end_) continue;
    const char c = buffer_[pos_++];
    switch (c) {
      case ',':
        return !empty;
      case '\r':
        if (Peek() == '\n') Advance();
        return !empty;
      case '\n':
        // A lone LF is dropped, and so is a CR right after it.
        ++lf_count_;
        if (Peek() == '\r') Advance();
        break;
      case kCtrlZ:
        ReachEnd();
        return !empty;
      case ' ':
        if (!empty && head.size() + pending_blanks < keep) ++pending_blanks;
        break;
      case '\t':
        // Leading tabs are dropped; after the value has begun a tab is part of it.
        if (empty) break;
        head.append(pending_blanks, ' ');
        pending_blanks = 0;
        if (head.size() < keep) head.push_back('\t');
        break;
      default:  // NUL
        break;
    }
  }
}

}  // namespace qv
