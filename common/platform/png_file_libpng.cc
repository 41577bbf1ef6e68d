#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/platform/png_file.h"
#include "common/platform/replacement_file.h"

namespace qv {

std::variant<std::monostate, std::string> WritePng(const std::string& path,
                                                   const std::vector<std::uint8_t>& rgb, int width,
                                                   int height) {
  auto begun = NewReplacementFile(path);
  if (auto* cause = std::get_if<std::string>(&begun)) return *cause;
  ReplacementFile& file = *std::get<std::unique_ptr<ReplacementFile>>(begun);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  errno = 0;
  const bool written =
      png_image_write_to_stdio(&image, file.stream(), 0, rgb.data(), 0, nullptr) != 0;
  const int write_errno = errno;
  const std::string message = image.message;
  png_image_free(&image);
  // libpng says only "Write Error" when the file refuses its bytes: the system's cause
  // says why.
  if (!written) return write_errno != 0 ? std::string(std::strerror(write_errno)) : message;
  return file.PutInPlace();
}

}  // namespace qv
