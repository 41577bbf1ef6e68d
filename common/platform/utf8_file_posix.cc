/*
 * Hands the path's bytes to fopen unchanged; the caller closes the stream.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/platform/utf8_file.h"

namespace qv {

std::FILE* OpenForReading(const std::string& path) { return std::fopen(path.c_str(), "rb"); }

}  // namespace qv
