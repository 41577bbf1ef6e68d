#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/platform/png_file.h"
#include "common/platform/utf8_file.h"

namespace qv {

std::variant<std::monostate, std::string> WritePng(const std::string& path,
                                                   const std::vector<std::uint8_t>& rgb, int width,
                                                   int height) {
  std::FILE* file = OpenForWriting(path);
  if (!file) return std::strerror(errno);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  const bool written = png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr) != 0;
  const std::string message = image.message;
  png_image_free(&image);
  const int closed = std::fclose(file);
  if (!written) return message;
  if (closed != 0) return std::strerror(errno);
  return std::monostate{};
}

}  // namespace qv
