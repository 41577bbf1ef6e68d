// The reader of qvchrdef.tmp, reading the same bytes three ways that must agree, value for
// value and failure for failure with the line and item it names: in reads as large as its
// buffer, in short reads of sizes chosen by the input, and keeping more of each string.
//
// Input: 8 control bytes, then the file.
//   bytes 0-3  the reads, used in turn: byte % 3 chooses ReadSingle, ReadLong or
//              ReadString; for a string, (byte / 3) % 41 is how many characters it keeps.
//   bytes 4-7  the sizes of the short reads, used in turn: 1 + byte.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/runtime/run_time_error.h"
#include "definer/chrdef_reader.h"
#include "fuzz/fuzz_check.h"
#include "tests/support/string_input.h"

namespace qv::fuzzing {
namespace {

constexpr std::size_t kControlBytes = 8;
// The third way keeps this many more characters of every string.
constexpr std::size_t kExtraKeep = 37;

enum class Kind { kSingle, kLong, kString };

// One read: its value, or its failure with the place the failure names.
struct Step {
  Kind kind = Kind::kSingle;
  std::size_t keep = 0;
  std::uint32_t single_bits = 0;
  std::int32_t long_value = 0;
  std::string head;
  bool non_empty = false;
  std::optional<ErrorCode> error;
  std::string context;

  bool operator==(const Step&) const = default;

  std::string Describe() const {
    std::string text = "kind " + std::to_string(static_cast<int>(kind)) + " keep " +
                       std::to_string(keep) + " single " + std::to_string(single_bits) + " long " +
                       std::to_string(long_value) + " head [" + head + "] " +
                       (non_empty ? "non-empty" : "empty");
    if (error) text += " error " + std::to_string(static_cast<int>(*error)) + " [" + context + "]";
    return text;
  }
};

// Reads `file` with `ops` in turn until a read fails, in reads of at most `read_sizes` in
// turn, keeping `extra_keep` more characters of every string than the op says.
std::vector<Step> ReadAll(std::string_view file, std::span<const std::uint8_t> ops,
                          const std::vector<std::size_t>& read_sizes, std::size_t extra_keep) {
  testing::StringInput input(std::string(file), read_sizes);
  ChrDefReader reader(input);
  std::vector<Step> steps;
  // Every read that succeeds consumes at least one byte, so more reads than bytes means
  // one consumed nothing: the definer's loop would never end.
  for (std::size_t i = 0;; ++i) {
    QV_FUZZ_CHECK(i <= file.size() + 1, "every read consumes a byte", std::to_string(i));
    Step step;
    const std::uint8_t op = ops[i % ops.size()];
    step.kind = static_cast<Kind>(op % 3);
    step.keep = (op / 3) % 41 + extra_keep;
    try {
      switch (step.kind) {
        case Kind::kSingle: {
          const float value = reader.ReadSingle();
          QV_FUZZ_CHECK(std::isfinite(value), "a single is finite");
          QV_FUZZ_CHECK(value != 0 || !std::signbit(value), "-0 reads as 0");
          std::memcpy(&step.single_bits, &value, sizeof value);
          break;
        }
        case Kind::kLong:
          step.long_value = reader.ReadLong();
          break;
        case Kind::kString:
          step.non_empty = reader.ReadString(step.keep, step.head);
          break;
      }
    } catch (const RunTimeError& error) {
      step.error = error.code();
      step.context = error.context();
    }
    steps.push_back(step);
    if (step.error) break;
  }
  return steps;
}

// What holds for each way of reading on its own.
void CheckSteps(std::string_view file, const std::vector<Step>& steps) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    if (s.error) {
      QV_FUZZ_CHECK(*s.error == ErrorCode::kInputPastEndOfFile || *s.error == ErrorCode::kOverflow,
                    "a read fails only with 62 or 6", s.Describe());
      QV_FUZZ_CHECK(s.kind != Kind::kString || *s.error == ErrorCode::kInputPastEndOfFile,
                    "a string never overflows", s.Describe());
      // The failing item is the next one: with 62 the one that did not begin. Nothing after
      // a Ctrl-Z is read, and 62 comes only when everything before it has been.
      const std::string item = ", item " + std::to_string(i + 1);
      const std::string_view context = s.context;
      const std::string_view where = context.substr(0, context.find("; "));
      const std::string_view note = context.substr(where.size());
      QV_FUZZ_CHECK(where.starts_with("line ") && where.ends_with(item), "a failure names its item",
                    s.Describe());
      const std::string_view read = file.substr(0, file.find('\x1a'));
      constexpr std::string_view kMarkNote = "; the file begins with a UTF-8 byte-order mark";
      const bool marked = file.starts_with("\xEF\xBB\xBF");
      QV_FUZZ_CHECK(note.starts_with(kMarkNote) == marked,
                    "a failure tells of a byte-order mark exactly when the file begins with one",
                    s.Describe());
      const std::string_view lf_note = marked ? note.substr(kMarkNote.size()) : note;
      QV_FUZZ_CHECK(lf_note.empty() || (lf_note == "; the file's lines end in LF without CR" &&
                                        *s.error == ErrorCode::kInputPastEndOfFile &&
                                        read.find('\n') != std::string_view::npos),
                    "only 62 tells of LF line ends, and only in a file with an LF", s.Describe());
      if (*s.error == ErrorCode::kInputPastEndOfFile) {
        const auto line = std::count(read.begin(), read.end(), '\n') + 1;
        QV_FUZZ_CHECK(where == "line " + std::to_string(line) + item, "62 comes at the last line",
                      s.Describe());
      }
    } else if (s.kind == Kind::kString) {
      QV_FUZZ_CHECK(s.head.size() <= s.keep, "a head holds at most `keep` characters",
                    s.Describe());
      QV_FUZZ_CHECK(s.keep == 0 || s.non_empty == !s.head.empty(), "empty means no head",
                    s.Describe());
      QV_FUZZ_CHECK(s.non_empty || s.head.empty(), "an empty value has an empty head",
                    s.Describe());
      QV_FUZZ_CHECK(
          s.head.find('\0') == std::string::npos && s.head.find('\x1a') == std::string::npos,
          "no NUL or Ctrl-Z in a value", s.Describe());
    }
  }
}

}  // namespace
}  // namespace qv::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qv::fuzzing;
  if (size < kControlBytes) return 0;
  const std::span<const std::uint8_t> ops(data, 4);
  std::vector<std::size_t> read_sizes;
  for (std::size_t i = 4; i < kControlBytes; ++i) read_sizes.push_back(1u + data[i]);
  const std::string_view file(reinterpret_cast<const char*>(data) + kControlBytes,
                              size - kControlBytes);

  const std::vector<std::size_t> whole_reads{qv::ChrDefReader::kBufferBytes};
  const std::vector<Step> whole = ReadAll(file, ops, whole_reads, 0);
  const std::vector<Step> short_reads = ReadAll(file, ops, read_sizes, 0);
  const std::vector<Step> longer_heads = ReadAll(file, ops, whole_reads, kExtraKeep);
  CheckSteps(file, whole);
  CheckSteps(file, longer_heads);

  QV_FUZZ_CHECK(short_reads.size() == whole.size(), "short reads give as many items",
                std::to_string(short_reads.size()) + " against " + std::to_string(whole.size()));
  QV_FUZZ_CHECK(longer_heads.size() == whole.size(), "longer heads give as many items");
  for (std::size_t i = 0; i < whole.size(); ++i) {
    const Step& a = whole[i];
    const Step& b = short_reads[i];
    QV_FUZZ_CHECK(a == b, "short reads read alike",
                  "item " + std::to_string(i) + ": " + a.Describe() + " | " + b.Describe());
    Step c = longer_heads[i];
    QV_FUZZ_CHECK(c.head.substr(0, a.keep) == a.head, "a longer head begins with the shorter one",
                  "item " + std::to_string(i) + ": " + a.Describe() + " | " + c.Describe());
    c.head = a.head;
    c.keep = a.keep;
    QV_FUZZ_CHECK(a == c, "keeping more changes nothing else",
                  "item " + std::to_string(i) + ": " + a.Describe() + " | " + c.Describe());
  }
  return 0;
}
