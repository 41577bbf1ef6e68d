/*
 * Builds file contents in memory and writes them in binary mode, so that CR LF endings and exact
 * lengths reach the disk unchanged.
 */
#include "tools/kit_files.h"

#include <fstream>
#include <stdexcept>

#include "common/marker_file.h"

namespace qv::tools {

std::string StandIn(std::string_view name, std::size_t length) {
  const bool basic = name.size() > 4 && name.substr(name.size() - 4) == ".bas";
  const std::string comment = basic ? "' " : "";
  std::string text = comment + "This file stands in for the Quorva kit's real " +
                     std::string(name) + ", which this demonstration kit does not ship.\r\n";
  const std::string filler = comment + "(filler that gives the stand-in the listed length)\r\n";
  while (text.size() < length) text += filler;
  // The cut may fall inside any line, even the first, so the last two bytes are then overwritten
  // with CR LF: a length of 10 keeps 8 characters of the first line. A length of 0 or 1 has no
  // room for the ending.
  text.resize(length);
  if (length >= 2) text.replace(length - 2, 2, "\r\n");
  return text;
}

std::string UnverifiedMarker() {
  std::string bytes(static_cast<std::size_t>(kMarkerLength), '\0');
  const std::string notice =
      "Quorva verification marker. Run qvverify in this directory to verify the kit; "
      "the byte at offset 1344 records the outcome.\r\n";
  bytes.replace(0, notice.size(), notice);
  bytes[static_cast<std::size_t>(kStatusOffset)] = '-';
  return bytes;
}

void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Tested after close(), which flushes, so a write error that shows up only then is caught too.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace qv::tools
