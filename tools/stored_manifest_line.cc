/*
 * Formats a manifest line at its fixed width, so that a new size can replace an old one in place.
 */
#include "tools/stored_manifest_line.h"

namespace qv::tools {

std::string StoredLineHead(std::string_view name) {
  std::string head(1, ' ');
  head.append(name);
  if (name.size() < 12) head += ' ';
  head += ',';
  return head;
}

std::optional<std::string> StoredLine(std::string_view name, std::int64_t size) {
  // The verifier holds a size in 32 bits.
  if (size < 0 || size > INT32_MAX) return std::nullopt;
  const std::string head = StoredLineHead(name);
  const std::string digits = std::to_string(size);
  // The 1 is the blank that must part comma and digits; without it a full line would pass.
  if (head.size() + 1 + digits.size() > kStoredLineWidth) return std::nullopt;
  return head + std::string(kStoredLineWidth - head.size() - digits.size(), ' ') + digits;
}

}  // namespace qv::tools
