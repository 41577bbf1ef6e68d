#ifndef QV_TESTS_SUPPORT_STB_PNG_READER_H_
#define QV_TESTS_SUPPORT_STB_PNG_READER_H_

#include <string>
#include <vector>

namespace qv::testing {

// A PNG file's picture as 8-bit red, green, blue per pixel, rows top first, decoded with
// stb_image (the Windows build's tests have no libpng).
struct Picture {
  int width = 0, height = 0, channels = 0;  // channels: as the file stores them
  std::vector<unsigned char> rgb;
  bool operator==(const Picture&) const = default;
};

// Throws std::runtime_error when `path` cannot be read or decoded.
Picture ReadPngPicture(const std::string& path);

}  // namespace qv::testing

#endif  // QV_TESTS_SUPPORT_STB_PNG_READER_H_
