#ifndef QV_COMMON_PLATFORM_PNG_FILE_H_
#define QV_COMMON_PLATFORM_PNG_FILE_H_

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace qv {

// Writes `rgb` (8-bit red, green, blue per pixel, rows top first) as a PNG file that
// replaces the file at `path` once it is complete (replacement_file.h). Returns the cause
// of a failure instead of nothing.
std::variant<std::monostate, std::string> WritePng(const std::string& path,
                                                   const std::vector<std::uint8_t>& rgb, int width,
                                                   int height);

}  // namespace qv

#endif  // QV_COMMON_PLATFORM_PNG_FILE_H_
