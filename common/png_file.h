#ifndef QV_COMMON_PNG_FILE_H_
#define QV_COMMON_PNG_FILE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// Writes `rgb` (8-bit red, green, blue per pixel, rows top first) as a PNG file at `path`.
// Returns an empty string on success, else the cause.
std::string WritePng(const std::string& path, const std::vector<std::uint8_t>& rgb, int width,
                     int height);

}  // namespace qv

#endif  // QV_COMMON_PNG_FILE_H_
