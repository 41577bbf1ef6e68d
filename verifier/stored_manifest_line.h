#ifndef QV_VERIFIER_STORED_MANIFEST_LINE_H_
#define QV_VERIFIER_STORED_MANIFEST_LINE_H_

// The one owner of the stored manifest's line: its width, how a line is written and taken
// apart, and the names of the program files, which a Windows build gives an extension.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qv {

// The width of one stored manifest line, and its bytes with the "\n" after it.
inline constexpr std::size_t kStoredLineWidth = 21;
inline constexpr std::size_t kStoredLineBytes = kStoredLineWidth + 1;

// The manifest's names of the two program files, and what a Windows build appends to them.
inline constexpr std::string_view kVerifierName = "qvverify";
inline constexpr std::string_view kDefinerName = "qvdefine";
inline constexpr std::string_view kWindowsProgramSuffix = ".exe";

// The fields of one stored line; `name` points into the line.
struct StoredLineFields {
  std::string_view name;
  std::int32_t size = 0;
};

// Takes one line (without its "\n") apart: blanks and tabs before the name are skipped, the
// name runs up to the comma without its trailing blanks, the size is the decimal number
// after the comma with blanks before it skipped (0 without one; held at INT32_MAX when
// larger). Whatever follows the number belongs to no field.
constexpr StoredLineFields ParseStoredLine(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
  const std::size_t comma = line.find(',', at);
  StoredLineFields fields;
  fields.name = line.substr(at, comma == std::string_view::npos ? line.size() - at : comma - at);
  while (!fields.name.empty() && fields.name.back() == ' ') fields.name.remove_suffix(1);
  if (comma == std::string_view::npos) return fields;
  at = comma + 1;
  while (at < line.size() && line[at] == ' ') ++at;
  std::int64_t size = 0;
  for (; at < line.size() && line[at] >= '0' && line[at] <= '9' && size <= INT32_MAX; ++at) {
    size = size * 10 + (line[at] - '0');
  }
  fields.size = static_cast<std::int32_t>(size > INT32_MAX ? INT32_MAX : size);
  return fields;
}

// Writes the stored line of `name` with `size` into `out`: a blank, the name, a blank when
// the name is shorter than 12 characters, a comma, then the size right-aligned so that it
// ends in the last column, with at least one blank before it. False, and `out` unspecified,
// when it does not fit or `size` is negative or beyond 32 bits (the verifier's size).
constexpr bool FormatStoredLine(std::string_view name, std::int64_t size,
                                std::span<char, kStoredLineWidth> out) {
  if (size < 0 || size > INT32_MAX) return false;
  std::size_t head = 1 + name.size() + (name.size() < 12 ? 1 : 0) + 1;
  std::size_t digits = 1;
  for (std::int64_t rest = size / 10; rest > 0; rest /= 10) ++digits;
  if (head + 1 + digits > kStoredLineWidth) return false;
  std::size_t at = 0;
  out[at++] = ' ';
  for (char c : name) out[at++] = c;
  if (name.size() < 12) out[at++] = ' ';
  out[at++] = ',';
  while (at < kStoredLineWidth - digits) out[at++] = ' ';
  for (std::size_t i = kStoredLineWidth; i-- > at; size /= 10)
    out[i] = static_cast<char>('0' + size % 10);
  return true;
}

// The same as a string; nothing when it does not fit.
std::optional<std::string> StoredLine(std::string_view name, std::int64_t size);

// The head of `name`'s stored line, up to and including the comma.
std::string StoredLineHead(std::string_view name);

// Whether `name` is one of the manifest's two program files, under its manifest name.
constexpr bool IsProgramName(std::string_view name) {
  return name == kVerifierName || name == kDefinerName;
}

// The text of the stored manifest made of `rows` (stored lines, the end entry's last), each
// followed by "\n" and the whole by a NUL, with `program_suffix` appended to the program
// files' names. Every line keeps its width: a row that no longer fits stops a compile-time
// evaluation.
template <std::size_t N>
constexpr std::array<char, N * kStoredLineBytes + 1> StoredManifestText(
    const std::string_view (&rows)[N], std::string_view program_suffix) {
  std::array<char, N * kStoredLineBytes + 1> text{};
  for (std::size_t i = 0; i < N; ++i) {
    std::span<char, kStoredLineWidth> line(text.data() + i * kStoredLineBytes, kStoredLineWidth);
    if (rows[i].size() != kStoredLineWidth) throw std::logic_error("a row is not 21 characters");
    const StoredLineFields fields = ParseStoredLine(rows[i]);
    if (IsProgramName(fields.name) && !program_suffix.empty()) {
      std::array<char, 16> name{};
      std::size_t length = 0;
      for (char c : fields.name) name[length++] = c;
      for (char c : program_suffix) name[length++] = c;
      if (!FormatStoredLine(std::string_view(name.data(), length), fields.size, line)) {
        throw std::logic_error("a program's row does not fit with its extension");
      }
    } else {
      for (std::size_t c = 0; c < kStoredLineWidth; ++c) line[c] = rows[i][c];
    }
    text[i * kStoredLineBytes + kStoredLineWidth] = '\n';
  }
  return text;
}

}  // namespace qv

#endif  // QV_VERIFIER_STORED_MANIFEST_LINE_H_
