/*
 * Opens the picture at a path and hands the stream to ReadPicture; a failed open throws with
 * errno's text.
 */
#include "tools/qvsprites/picture_reader.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "common/platform/utf8_file.h"

namespace qv::sprites {

std::unique_ptr<PictureReader> OpenPicture(const std::string& path) {
  std::FILE* file = OpenForReading(path);
  if (!file) throw std::runtime_error(std::strerror(errno));
  return ReadPicture(file);
}

}  // namespace qv::sprites
