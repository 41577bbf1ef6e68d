#ifndef QV_TOOLS_STORED_MANIFEST_LINE_H_
#define QV_TOOLS_STORED_MANIFEST_LINE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::tools {

// The width of one stored manifest line.
inline constexpr std::size_t kStoredLineWidth = 21;

// The stored line of `name` with `size`: a blank, the name, a blank when the name is
// shorter than 12 characters, a comma, then the size right-aligned so that it ends in the
// last column, with at least one blank before it. Nothing when it does not fit, or when
// `size` is negative or beyond 32 bits.
std::optional<std::string> StoredLine(std::string_view name, std::int64_t size);

// The head of `name`'s stored line, up to and including the comma.
std::string StoredLineHead(std::string_view name);

}  // namespace qv::tools

#endif  // QV_TOOLS_STORED_MANIFEST_LINE_H_
