#ifndef QV_TOOLS_KIT_FILES_H_
#define QV_TOOLS_KIT_FILES_H_

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace qv::tools {

// A stand-in of exactly `length` bytes for the kit file `name`, in CR LF lines, whose first
// line says that it stands in for the real file (a comment line in a QBasic source).
std::string StandIn(std::string_view name, std::size_t length);

// The marker as a kit ships it: 6144 bytes of a one-line notice and zeros, with the status
// byte "-", which is not the verified value.
std::string UnverifiedMarker();

// Writes `bytes` to `path`, replacing what was there; throws std::runtime_error on failure.
void WriteBytes(const std::filesystem::path& path, std::string_view bytes);

}  // namespace qv::tools

#endif  // QV_TOOLS_KIT_FILES_H_
