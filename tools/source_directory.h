#ifndef QV_TOOLS_SOURCE_DIRECTORY_H_
#define QV_TOOLS_SOURCE_DIRECTORY_H_

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "verifier/distribution_manifest.h"

namespace qv::tools {

// Whether the distribution maker makes the manifest file `name` itself rather than take it
// from the source directory: the two programs (with or without an extension) and the marker.
bool MadeByTheMaker(std::string_view name);

// One file of a source directory, matched to its manifest name.
struct SourceFile {
  std::string name;            // as in the manifest
  std::filesystem::path path;  // as in the source directory
  std::uintmax_t length = 0;
};

// Matches the entries of `source` to the names of `manifest` that the maker does not make,
// without regard to case. Every entry that does not fit is a problem, one line each that
// names the file: a name missing, an entry that is not a manifest file (or is one the maker
// makes), two entries for one name, a directory, link or other non-regular entry under a
// name, a file too long for its stored line, a file that cannot be read. Links are never
// followed.
struct SourceMatch {
  std::vector<SourceFile> files;  // in manifest order, when there are no problems
  std::vector<std::string> problems;
};
SourceMatch MatchSourceDirectory(const std::filesystem::path& source,
                                 DistributionManifest manifest);

}  // namespace qv::tools

#endif  // QV_TOOLS_SOURCE_DIRECTORY_H_
