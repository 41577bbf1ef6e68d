/*
 * Decodes a whole PNG file from memory, with the stb_image implementation compiled into this unit
 * as static functions.
 */
#include "tests/support/stb_png_reader.h"

#include <stdexcept>

#include "tests/support/real_files.h"

#define STBI_ONLY_PNG
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace qv::testing {

Picture ReadPngPicture(const std::string& path) {
  const std::string bytes = ReadFile(path);
  Picture picture;
  // The final 3 asks for RGB whatever the file holds, while `channels` gets the file's own count:
  // a 2 by 2 RGBA picture gives 12 bytes and channels 4.
  unsigned char* pixels = stbi_load_from_memory(
      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()),
      &picture.width, &picture.height, &picture.channels, 3);
  if (!pixels) throw std::runtime_error("cannot decode " + path);
  picture.rgb.assign(pixels, pixels + picture.width * picture.height * 3);
  stbi_image_free(pixels);
  return picture;
}

}  // namespace qv::testing
