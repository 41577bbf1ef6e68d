// Stamps the lengths of the two program files into the manifest stored inside the
// verifier binary, in place: the size field of a stored line has a fixed width, so the
// binary keeps its length, and the length stamped for the verifier is its own.
//
//   stamp_manifest VERIFIER DEFINER
//
// The rows stamped are those of the two files' names.

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/stored_manifest_line.h"

namespace {

// Every offset in `path` at which "\n" + head begins a complete stored line ended by "\n".
std::vector<std::streamoff> FindLines(const std::string& path, const std::string& head) {
  std::ifstream in(path, std::ios::binary);
  const std::string needle = "\n" + head;
  const std::size_t window = needle.size() + qv::tools::kStoredLineWidth + 1;
  std::vector<std::streamoff> found;
  std::string carry;
  std::vector<char> chunk(1 << 20);
  std::streamoff chunk_start = 0;  // file offset of carry[0]
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const std::streamsize n = in.gcount();
    if (n <= 0) break;
    std::string text = carry + std::string(chunk.data(), static_cast<std::size_t>(n));
    for (std::size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + 1)) {
      if (at + 1 + qv::tools::kStoredLineWidth >= text.size()) break;  // finish next round
      const std::string line = text.substr(at + 1, qv::tools::kStoredLineWidth);
      bool digits_end = text[at + 1 + qv::tools::kStoredLineWidth] == '\n' ||
                        text[at + 1 + qv::tools::kStoredLineWidth] == '\0';
      for (std::size_t i = head.size(); i < line.size(); ++i) {
        if (line[i] != ' ' && (line[i] < '0' || line[i] > '9')) digits_end = false;
      }
      if (digits_end && line.back() >= '0' && line.back() <= '9') {
        const std::streamoff offset = chunk_start + static_cast<std::streamoff>(at + 1);
        if (found.empty() || found.back() != offset) found.push_back(offset);
      }
    }
    const std::size_t keep = std::min(text.size(), window);
    chunk_start += static_cast<std::streamoff>(text.size() - keep);
    carry = text.substr(text.size() - keep);
  }
  return found;
}

bool Stamp(const std::string& verifier, const std::string& program, std::int64_t size) {
  const std::string name = program;
  const auto offsets = FindLines(verifier, qv::tools::StoredLineHead(name));
  if (offsets.size() != 1) {
    std::fprintf(stderr, "stamp_manifest: %s: found %zu stored lines for %s, expected 1\n",
                 verifier.c_str(), offsets.size(), name.c_str());
    return false;
  }
  const auto line = qv::tools::StoredLine(name, size);
  if (!line) {
    std::fprintf(stderr, "stamp_manifest: %lld bytes do not fit the size field of %s\n",
                 static_cast<long long>(size), name.c_str());
    return false;
  }
  std::fstream out(verifier, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(offsets[0]);
  out.write(line->data(), static_cast<std::streamsize>(line->size()));
  out.flush();
  if (!out) {
    std::fprintf(stderr, "stamp_manifest: cannot write %s\n", verifier.c_str());
    return false;
  }
  return true;
}

std::int64_t LengthOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: stamp_manifest VERIFIER DEFINER\n");
    return 2;
  }
  const std::string verifier = argv[1], definer = argv[2];
  const std::int64_t verifier_length = LengthOf(verifier);
  const std::int64_t definer_length = LengthOf(definer);
  if (verifier_length < 0 || definer_length < 0) {
    std::fprintf(stderr, "stamp_manifest: %s: %s\n", verifier_length < 0 ? argv[1] : argv[2],
                 std::strerror(errno));
    return 1;
  }
  // The rows name the program files as they are called: qvverify, or qvverify.exe on Windows.
  const std::string verifier_name = std::filesystem::path(verifier).filename().string();
  const std::string definer_name = std::filesystem::path(definer).filename().string();
  if (!Stamp(verifier, definer_name, definer_length) ||
      !Stamp(verifier, verifier_name, verifier_length)) {
    return 1;
  }
  return LengthOf(verifier) == verifier_length ? 0 : 1;
}
