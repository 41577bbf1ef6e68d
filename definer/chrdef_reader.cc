#include "definer/chrdef_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>
#include <string>

#include "common/platform/simd.h"
#include "definer/number_item.h"

namespace qv {

namespace {

constexpr char kCtrlZ = 26;
// What some editors put in front of a text saved as UTF-8.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Bytes that stop a run of bytes scanned a buffer at a time, as a table and as a list.
// NUL (passed over) and Ctrl-Z (the end of the file) stop every run.
struct Stops {
  std::array<bool, 256> table;
  std::array<char, 8> list;
  int count;
};
constexpr Stops MakeStops(std::string_view bytes) {
  Stops stops{};
  const auto add = [&stops](char c) {
    stops.table[static_cast<unsigned char>(c)] = true;
    stops.list[static_cast<std::size_t>(stops.count++)] = c;
  };
  for (char c : bytes) add(c);
  add('\0');
  add(kCtrlZ);
  return stops;
}
// A quoted value runs to the closing quote.
constexpr Stops kQuotedStops = MakeStops("\"");
// An unquoted value: what ends it, and the blanks, tabs and line feeds that are not simply
// part of it.
constexpr Stops kUnquotedStops = MakeStops(",\r\n \t");
// An unquoted value whose head is full: only what can end it matters.
constexpr Stops kUnquotedEnds = MakeStops(",\r\n");

// The first byte of [at, end) that is one of `kStops` (or `end`); adds the line feeds
// before it to `line_feeds`.
template <const Stops& kStops>
const char* FindStop(const char* at, const char* const end, std::int64_t& line_feeds) {
#if QV_SSE2
  // Sixteen bytes at a time, compared with every stop byte at once.
  const __m128i line_feed = _mm_set1_epi8('\n');
  for (; end - at >= 16; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i hits = _mm_setzero_si128();
    for (int i = 0; i < kStops.count; ++i) {
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(kStops.list[i])));
    }
    const auto stops = static_cast<unsigned>(_mm_movemask_epi8(hits));
    const auto feeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, line_feed)));
    // Line feeds are rare in a row: no count (a library call on plain x86-64) without one.
    if (stops != 0) {
      const int first = std::countr_zero(stops);
      if (const unsigned before = feeds & ((1u << first) - 1)) line_feeds += std::popcount(before);
      return at + first;
    }
    if (feeds != 0) line_feeds += std::popcount(feeds);
  }
#endif
  // The portable way, and the last few bytes of a buffer.
  for (; at < end && !kStops.table[static_cast<unsigned char>(*at)]; ++at) {
    line_feeds += *at == '\n';
  }
  return at;
}

#if QV_SSE2
// Which of the 32 bytes from `at` (which must all be there) stop a quoted value or are line
// feeds, one bit a byte, the first byte lowest.
std::uint32_t QuotedStopsInThirtyTwo(const char* at) {
  const auto hits_of = [](__m128i bytes) {
    __m128i hits = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'));
    for (int i = 0; i < kQuotedStops.count; ++i) {
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(kQuotedStops.list[i])));
    }
    return static_cast<std::uint32_t>(_mm_movemask_epi8(hits));
  };
  return hits_of(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))) |
         hits_of(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16))) << 16;
}

// Where a quoted value that ends within the 32 bytes from `at` (which must all be there)
// and holds no line feed, NUL or Ctrl-Z ends: its closing quote, or nullptr for any other
// value. A row of the small cell is such a value mostly: one look without a loop, and no
// line feeds to count, costs a fraction of FindStop's.
const char* PlainQuotedEndInThirtyTwo(const char* at) {
  const std::uint32_t hits = QuotedStopsInThirtyTwo(at);
  if (hits == 0) return nullptr;
  const char* const first = at + std::countr_zero(hits);
  return *first == '"' ? first : nullptr;
}
#endif

// Copies `n` bytes, at most 32, from `from` to `to` without a call: in two fixed-size moves,
// which overlap when `n` is not a power of two.
inline void CopyShortRow(char* to, const char* from, std::size_t n) {
  if (n >= 16) {
    std::memcpy(to, from, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

// Copies `n` bytes from `from` to `to`, a row's few without a call.
void CopyRow(char* to, const char* from, std::size_t n) {
  if (n > 32) {
    std::memcpy(to, from, n);
  } else {
    CopyShortRow(to, from, n);
  }
}

bool EndsNumber(char c) { return c == ' ' || c == ',' || c == '\r'; }

}  // namespace

// Not zeroed: the reads fill what is used, and a short file touches only the pages it needs.
ChrDefReader::ChrDefReader(InputFile& file)
    : file_(file), buffer_(std::make_unique_for_overwrite<char[]>(kBufferBytes)) {}

bool ChrDefReader::Refill() {
  if (at_end_) return false;
  pos_ = 0;
  end_ = file_.Read(std::span<char>(buffer_.get(), kBufferBytes));
  if (end_ == 0) at_end_ = true;
  // The first bytes are looked at once, as they come (a read may give fewer than three).
  for (std::size_t i = 0; i < end_ && mark_bytes_ >= 0 && mark_bytes_ < 3; ++i) {
    mark_bytes_ =
        buffer_[i] == kByteOrderMark[static_cast<std::size_t>(mark_bytes_)] ? mark_bytes_ + 1 : -1;
  }
  return end_ != 0;
}

void ChrDefReader::ReachEnd() {
  // Nothing after Ctrl-Z is ever read.
  at_end_ = true;
  pos_ = end_ = 0;
}

template <const auto& kStops>
std::string_view ChrDefReader::TakeRunUntil() {
  const char* const begin = buffer_.get() + pos_;
  const char* const stop = FindStop<kStops>(begin, buffer_.get() + end_, lf_count_);
  pos_ += static_cast<std::size_t>(stop - begin);
  return std::string_view(begin, static_cast<std::size_t>(stop - begin));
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
  if (buffer_[pos_] == '\r') saw_cr_ = true;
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
    saw_cr_ = true;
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

void ChrDefReader::Fail(ErrorCode code, std::int64_t item, std::int64_t line) const {
  std::string where = "line " + std::to_string(line) + ", item " + std::to_string(item);
  // The mark reads as the start of the first item (a size code 0, the small cell), so the
  // items are not what they were meant to be.
  if (mark_bytes_ == 3) where += "; the file begins with a UTF-8 byte-order mark";
  // Such a file reads as one long first item, so its end comes as a surprise.
  if (code == ErrorCode::kInputPastEndOfFile && lf_count_ > 0 && !saw_cr_) {
    where += "; the file's lines end in LF without CR";
  }
  throw RunTimeError(code, where);
}

bool ChrDefReader::ReadNumberItem(std::int32_t& small, NumberItem& n) {
  int c = Peek();
  while (c == ' ' || c == '\t' || c == '\n') {
    Advance();
    c = Peek();
  }
  if (c == kEndOfItems) Fail(ErrorCode::kInputPastEndOfFile, items_begun_ + 1, line());
  ++items_begun_;
  // The line end that closes the item is consumed with it; a failure names the line it
  // stands on.
  item_line_ = line();

  // A sign and up to nine digits ended by a blank, comma or CR, all in the buffer: its
  // value is exact in 32 bits, so it needs none of the general rounding.
  const char* at = buffer_.get() + pos_;
  const char* const end = buffer_.get() + end_;
  const bool negative = *at == '-';
  if (*at == '-' || *at == '+') ++at;
  const char* const digits = at;
  std::int32_t value = 0;
  while (at < end && at - digits < 9 && *at >= '0' && *at <= '9')
    value = value * 10 + (*at++ - '0');
  if (at > digits && at < end && EndsNumber(*at)) {
    pos_ = static_cast<std::size_t>(at - buffer_.get());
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
  // A record's character number is mostly one or two digits and CR LF: read as such
  // without the general item's scans and calls.
  if (end_ - pos_ >= 4) {
    const char* const at = buffer_.get() + pos_;
    const auto first = static_cast<unsigned>(static_cast<unsigned char>(at[0])) - '0';
    const auto second = static_cast<unsigned>(static_cast<unsigned char>(at[1])) - '0';
    std::size_t length = 0;
    unsigned value = 0;
    if (first < 10 && at[1] == '\r' && at[2] == '\n') {
      length = 1;
      value = first;
    } else if (first < 10 && second < 10 && at[2] == '\r' && at[3] == '\n') {
      length = 2;
      value = first * 10 + second;
    }
    if (length != 0) {
      ++items_begun_;
      item_line_ = line();
      ++lf_count_;
      saw_cr_ = true;
      pos_ += length + 2;
      return static_cast<float>(value);
    }
  }
  std::int32_t small;
  NumberItem n;
  // The conversion of an integer this small to float is correctly rounded, as the
  // general rounding is.
  if (ReadNumberItem(small, n)) return static_cast<float>(small);
  const auto value = RoundToSingle(n);
  if (!value) Fail(ErrorCode::kOverflow, items_begun_, item_line_);
  return *value;
}

std::int32_t ChrDefReader::ReadLong() {
  std::int32_t small;
  NumberItem n;
  if (ReadNumberItem(small, n)) return small;
  const auto value = RoundToLong(n);
  if (!value) Fail(ErrorCode::kOverflow, items_begun_, item_line_);
  return *value;
}

bool ChrDefReader::ReadString(std::size_t keep, std::string& head) {
#if QV_SSE2
  // Most often of all the value is as long as the same row of the record before. That length
  // is taken as known and its quote and CR LF looked at directly, the scan of the bytes
  // before only confirming it: where the next item begins then waits for no scan, and the
  // items of a record are read in an overlapping stream rather than one after another.
  if (const std::size_t length = head.size(); end_ - pos_ >= 36 && length <= 32 && length <= keep) {
    const char* const at = buffer_.get() + pos_;
    if (at[0] == '"' && at[length + 1] == '"' && at[length + 2] == '\r' && at[length + 3] == '\n' &&
        (QuotedStopsInThirtyTwo(at + 1) & ((std::uint64_t{1} << length) - 1)) == 0) {
      CopyShortRow(head.data(), at + 1, length);
      ++items_begun_;
      ++lf_count_;
      saw_cr_ = true;
      pos_ += length + 4;
      return length != 0;
    }
  }
  // The most usual case of all, in a function of its own so that it costs little more than
  // its work: a quoted value within the next 32 bytes as long as the same row of the record
  // before (whose bytes are then replaced in place), ended by CR LF.
  if (end_ - pos_ >= 33 && buffer_[pos_] == '"') {
    const char* const begin = buffer_.get() + pos_ + 1;
    const char* const stop = PlainQuotedEndInThirtyTwo(begin);
    if (stop != nullptr && buffer_.get() + end_ - stop >= 3 && stop[1] == '\r' && stop[2] == '\n') {
      const auto length = static_cast<std::size_t>(stop - begin);
      const std::size_t kept = std::min(length, keep);
      if (head.size() == kept) {
        CopyShortRow(head.data(), begin, kept);
        ++items_begun_;
        ++lf_count_;
        saw_cr_ = true;
        pos_ += length + 4;
        return length != 0;
      }
    }
  }
#endif
  return ReadAnyString(keep, head);
}

bool ChrDefReader::ReadAnyString(std::size_t keep, std::string& head) {
  // The usual case, a quote right here, without a look at every rule.
  if (pos_ < end_ && buffer_[pos_] == '"') {
    ++items_begun_;
    ++pos_;
    // Most often the whole value and its closing quote are in the buffer, with no NUL or
    // Ctrl-Z in between: one scan, one copy.
    const char* const begin = buffer_.get() + pos_;
    const char* const end = buffer_.get() + end_;
    std::int64_t line_feeds = 0;
    const char* stop = nullptr;
#if QV_SSE2
    if (end - begin >= 32) stop = PlainQuotedEndInThirtyTwo(begin);
#endif
    if (!stop) stop = FindStop<kQuotedStops>(begin, end, line_feeds);
    if (stop != end && *stop == '"') {
      const auto length = static_cast<std::size_t>(stop - begin);
      const std::size_t kept = std::min(length, keep);
      // The same row of the record before is mostly as long: then its bytes are replaced
      // in place, which costs far less than a string's assign.
      if (head.size() == kept) {
        CopyRow(head.data(), begin, kept);
      } else {
        head.assign(begin, kept);
      }
      lf_count_ += line_feeds;
      pos_ += length + 1;
      // The usual end, CR LF, without a call.
      if (end_ - pos_ >= 2 && stop[1] == '\r' && stop[2] == '\n') {
        pos_ += 2;
        ++lf_count_;
        saw_cr_ = true;
      } else {
        EndItemAfterValue();
      }
      return length != 0;
    }
    head.clear();
    return ReadQuoted(keep, head);
  }
  SkipBlanks();
  const int c = Peek();
  if (c == kEndOfItems) Fail(ErrorCode::kInputPastEndOfFile, items_begun_ + 1, line());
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
    const std::string_view run = TakeRunUntil<kQuotedStops>();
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
      TakeRunUntil<kUnquotedEnds>();
    } else if (const std::string_view run = TakeRunUntil<kUnquotedStops>(); !run.empty()) {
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
        saw_cr_ = true;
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
