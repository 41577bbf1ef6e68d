#include "sprites/same_file.h"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace qv::sprites {
namespace {

// A path from UTF-8 text: from a plain string, Windows would read it in the ANSI code page.
std::filesystem::path PathOf(std::string_view utf8) {
  return std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code absent;
  return std::filesystem::equivalent(PathOf(a), PathOf(b), absent);
}

}  // namespace qv::sprites
