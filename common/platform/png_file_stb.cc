// PNG files through stb_image_write, a well-kept single-header library that needs nothing
// else: Debian has no libpng built for MinGW.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/platform/png_file.h"
#include "common/platform/replacement_file.h"

#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace qv {
namespace {

struct Output {
  std::FILE* file;
  bool failed = false;
  int error = 0;
};

void Append(void* context, void* data, int size) {
  auto* out = static_cast<Output*>(context);
  const auto length = static_cast<std::size_t>(size);
  if (!out->failed && std::fwrite(data, 1, length, out->file) != length) {
    out->failed = true;
    out->error = errno;
  }
}

}  // namespace

std::variant<std::monostate, std::string> WritePng(const std::string& path,
                                                   const std::vector<std::uint8_t>& rgb, int width,
                                                   int height) {
  auto begun = NewReplacementFile(path);
  if (auto* cause = std::get_if<std::string>(&begun)) return *cause;
  ReplacementFile& file = *std::get<std::unique_ptr<ReplacementFile>>(begun);
  Output out{file.stream()};
  const bool encoded =
      stbi_write_png_to_func(Append, &out, width, height, 3, rgb.data(), width * 3) != 0;
  if (!encoded) return "cannot encode the picture";
  if (out.failed) return std::strerror(out.error);
  return file.PutInPlace();
}

}  // namespace qv
