/*
 * Pairs the files of a directory with the names of a manifest and reports what does not fit. The
 * manifest is read into a list of names, the directory is scanned once and its entries are grouped
 * by lower-case name, and then the names are checked one after another. Problems are gathered
 * rather than ending the work at the first, so one run can show them together. The caller gets
 * either a full list of files or a list of problems with no files.
 */
#include "tools/source_directory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <system_error>

#include "common/marker_file.h"
#include "common/runtime/ascii_case.h"
#include "verifier/stored_manifest_line.h"

namespace fs = std::filesystem;

namespace qv::tools {

bool MadeByTheMaker(std::string_view name) {
  // Cut at the first dot: "qvverify.exe" gives "qvverify". Without a dot, find returns npos and
  // substr keeps the whole name.
  const std::string_view stem = name.substr(0, name.find('.'));
  return name == kMarkerName || stem == "qvverify" || stem == "qvdefine";
}

namespace {

// What is wrong with an entry found under a manifest name, or nothing.
std::string TypeProblem(fs::file_type type) {
  switch (type) {
    case fs::file_type::regular:
      return "";
    case fs::file_type::symlink:
      return "is a symbolic link, not the file itself";
    case fs::file_type::directory:
      return "is a directory, not a file";
    default:
      return "is not a regular file";
  }
}

}  // namespace

SourceMatch MatchSourceDirectory(const fs::path& source, DistributionManifest manifest) {
  SourceMatch match;
  std::vector<std::string> names;  // the names to take from `source`, in manifest order
  for (auto entry = manifest.Next(); entry.name != kEndEntryName; entry = manifest.Next()) {
    if (!MadeByTheMaker(entry.name)) names.push_back(entry.name);
  }
  // Keyed by lower-case name, so "A.TXT" and "a.txt", which can lie side by side on a
  // case-sensitive file system, land in one list and are noticed below.
  std::map<std::string, std::vector<fs::directory_entry>> found;
  std::error_code error;
  fs::directory_iterator it(source, error);
  if (error) {
    match.problems.push_back(source.string() + ": cannot be read as a directory (" +
                             error.message() + ")");
    return match;
  }
  // A failed increment turns the iterator into the end iterator, so the loop stops and the error
  // is left for the test after it.
  for (; it != fs::directory_iterator(); it.increment(error)) {
    const fs::directory_entry& entry = *it;
    const std::string lower = LowerAscii(entry.path().filename().string());
    bool listed = false;
    // Only the directory's side was lowered, so a manifest name has to be in lower case to match.
    for (const auto& name : names) listed = listed || name == lower;
    if (listed) {
      found[lower].push_back(entry);
    } else if (MadeByTheMaker(lower)) {
      match.problems.push_back(entry.path().string() +
                               ": is made by the distribution maker; remove it from the source "
                               "directory");
    } else {
      match.problems.push_back(entry.path().string() + ": is not a file of the distribution");
    }
  }
  if (error) {
    match.problems.push_back(source.string() + ": cannot be read (" + error.message() + ")");
  }

  for (const auto& name : names) {
    const auto entries = found.find(name);
    if (entries == found.end()) {
      match.problems.push_back((source / name).string() + ": missing (" + name +
                               " is a file of the distribution)");
      continue;
    }
    if (entries->second.size() > 1) {
      std::string all;
      for (const auto& e : entries->second) {
        all += ' ';
        all += e.path().filename().string();
      }
      match.problems.push_back((source / name).string() + ": more than one file for " + name + ":" +
                               all);
      continue;
    }
    const fs::directory_entry& entry = entries->second.front();
    // symlink_status looks at the entry itself, where status would report the type of a link's
    // target.
    const std::string problem = TypeProblem(entry.symlink_status(error).type());
    if (!problem.empty() || error) {
      match.problems.push_back(entry.path().string() + ": " +
                               (error ? "cannot be examined (" + error.message() + ")" : problem));
      continue;
    }
    // The length is unsigned and is capped at INT64_MAX before the cast below, since a larger
    // value would not fit the signed type and could turn negative.
    const std::uintmax_t length = entry.file_size(error);
    if (error) {
      match.problems.push_back(entry.path().string() + ": cannot be examined (" + error.message() +
                               ")");
    } else if (!StoredLine(
                   name, static_cast<std::int64_t>(std::min<std::uintmax_t>(length, INT64_MAX)))) {
      match.problems.push_back(entry.path().string() + ": " + std::to_string(length) +
                               " bytes, too large for the stored manifest line of " + name);
    } else if (std::ifstream probe(entry.path(), std::ios::binary); !probe) {
      // Told here with the others, rather than as a failed copy once the check has passed.
      match.problems.push_back(entry.path().string() + ": cannot be read (" + std::strerror(errno) +
                               ")");
    } else {
      // The name keeps the manifest's spelling and the path the directory's, so "a.txt" may go
      // with a path ending in "A.TXT".
      match.files.push_back({name, entry.path(), length});
    }
  }
  // One problem empties the list, so a caller cannot go on with part of a distribution.
  if (!match.problems.empty()) match.files.clear();
  return match;
}

}  // namespace qv::tools
