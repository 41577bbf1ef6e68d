#include "verifier/fault_report.h"

#include <utility>

namespace qv {
namespace {

// What a look at a file of the manifest found: the report's line for a file at fault, and
// whether it is absent.
struct Fault {
  std::string line;
  bool absent = false;
};

// The error's number and text, then the system's own words for its cause when it carries
// them, without the file's name that the line gives already: "70 Permission denied:
// Sharing violation", where the number alone would hide that another program holds it.
std::string Cause(const RunTimeError& error, const std::string& name) {
  std::string cause = std::to_string(error.number()) + " " + std::string(error.text());
  std::string_view system = error.context();
  if (system.starts_with(name + ": ")) system.remove_prefix(name.size() + 2);
  // Where the system's words are the text itself (Linux' "Permission denied"), once.
  if (!system.empty() && system != name && system != error.text()) {
    cause += ": " + std::string(system);
  }
  return cause;
}

// Nothing when the file, looked at again, turns out to be sound. A file after the stop,
// which the walk never opened, is also `opened` to see that it can be read.
std::optional<Fault> FaultOf(FileSystem& files, const ManifestEntry& entry, bool opened) {
  std::optional<FileInfo> info;
  try {
    info = files.Stat(entry.name);
  } catch (const RunTimeError& error) {
    return Fault{entry.name + ": cannot be looked at (" + error.what() + ")"};
  }
  if (!info) return Fault{entry.name + ": missing", true};
  if (!info->regular) return Fault{entry.name + ": not a regular file"};
  if (info->length != entry.size) {
    return Fault{entry.name + ": " + std::to_string(info->length) + " bytes, the manifest gives " +
                 std::to_string(entry.size)};
  }
  if (opened) {
    try {
      files.OpenInput(entry.name)->Close();
    } catch (const RunTimeError& error) {
      return Fault{entry.name + ": cannot be read (" + Cause(error, entry.name) + ")"};
    }
  }
  return std::nullopt;
}

// A directory's name as the line shows it: control bytes as \xNN, so that a name cannot
// move the cursor or retitle the terminal.
std::string Shown(std::string_view name) {
  std::string shown;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      shown += escaped;
    } else {
      shown += c;
    }
  }
  return shown;
}

void Say(std::FILE* diagnostics, const std::string& line) {
  std::fprintf(diagnostics, "qvverify: %s\n", line.c_str());
}

}  // namespace

void FaultReport::LookAtTheFaults(FileSystem& files, DistributionManifest& manifest,
                                  const ManifestEntry& stopped_at,
                                  const std::optional<WalkFailure>& cause) {
  if (std::optional<Fault> fault = FaultOf(files, stopped_at, false)) {
    Note(std::move(fault->line), fault->absent && stopped_at.name != kMarkerName);
  } else if (cause) {
    std::string line = cause->entry + ": " + std::string(cause->step) + " (" +
                       Cause(cause->error, cause->entry) + ")";
    if (cause->entry != stopped_at.name) line += ", so " + stopped_at.name + " was not tested";
    Note(std::move(line), false);
  } else {
    Note(stopped_at.name + ": changed while it was being verified", false);
  }
  manifest.Restart();
  bool past_stop = false;
  int entries = 0;  // of the kit's own files, the marker aside
  for (;;) {
    ManifestEntry entry = manifest.Next();
    if (entry.name == kEndEntryName) break;
    entries += entry.name != kMarkerName;
    if (past_stop) {
      std::optional<Fault> fault = FaultOf(files, entry, true);
      if (entry.name == kMarkerName) marker_here_ = !fault || !fault->absent;
      if (fault) Note(std::move(fault->line), fault->absent && entry.name != kMarkerName);
    }
    past_stop = past_stop || entry.name == stopped_at.name;
  }
  none_of_the_kit_ = absent_ == entries;
}

void FaultReport::LookAtTheLinks(std::string_view name, InputFile& file) {
  const std::string entry(name);
  std::int64_t links = 1;
  try {
    links = file.Links();
  } catch (const RunTimeError& error) {
    Note(entry + ": cannot be looked at (" + error.what() + ")", false);
  }
  if (links > 1) {
    Note(entry + ": has " + std::to_string(links) + " names (a hard link): not made read-only" +
             (name == kMarkerName ? " nor written" : "") +
             ", so that nothing outside the kit changes through it",
         false);
  }
}

void FaultReport::Note(std::string line, bool absent_kit_file) {
  lines_.push_back(std::move(line));
  absent_ += absent_kit_file;
}

void FaultReport::Write(std::FILE* diagnostics, const MarkerWriteOutcome& marker,
                        std::string_view directory) const {
  const std::string marker_name(kMarkerName);
  // Named, as a run in the wrong directory is one that the user did not mean.
  const std::string here = directory.empty() ? "here" : "here, in " + Shown(directory) + ",";
  if (none_of_the_kit_) {
    // Run in the wrong directory: one line instead of one per file.
    std::string line = "this directory";
    if (!directory.empty()) line += " (" + Shown(directory) + ")";
    line += " holds none of the kit's files";
    if (marker_here_) {
      // Most likely left by an earlier run here, which the first line of this kind told.
      line += " but a " + marker_name + ", which can be deleted";
    } else if (marker.created && marker.written) {
      line += "; a new " + marker_name + " of " + std::to_string(kStatusOffset + 1) +
              " bytes was left here, which can be deleted";
    }
    Say(diagnostics, line);
  } else {
    for (const std::string& line : lines_) Say(diagnostics, line);
  }
  if (!marker.written) {
    std::string line = "the status byte of " + marker_name + " was not written";
    if (marker.failure) line += " (" + std::string(marker.failure->what()) + ")";
    if (marker.removed) {
      line += "; the " + marker_name + " this run created was removed again";
    } else if (marker.created) {
      line +=
          "; the " + marker_name + " this run created is left " + here + " which can be deleted";
    }
    Say(diagnostics, line);
  }
  std::fflush(diagnostics);
}

}  // namespace qv
