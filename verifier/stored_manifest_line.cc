/*
 * Gives stored lines and their heads as strings of their own.
 */
#include "verifier/stored_manifest_line.h"

namespace qv {

std::optional<std::string> StoredLine(std::string_view name, std::int64_t size) {
  std::string line(kStoredLineWidth, ' ');
  if (!FormatStoredLine(name, size, std::span<char, kStoredLineWidth>(line.data(), line.size()))) {
    return std::nullopt;
  }
  return line;
}

std::string StoredLineHead(std::string_view name) {
  std::string head(1, ' ');
  head.append(name);
  // The same limit of 12 as in FormatStoredLine, so that a head matches its line's start.
  if (name.size() < 12) head += ' ';
  head += ',';
  return head;
}

}  // namespace qv
