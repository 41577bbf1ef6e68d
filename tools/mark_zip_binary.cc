// Marks every entry of a zip archive as binary, in place. zip sets the "text" bit of an
// entry whose bytes look like text, and `unzip -a` then changes that entry's line ends and
// so its length, which the verifier checks to the byte. The bit is in the central directory
// only, outside every checksum, and nothing else of the archive changes.
//
//   mark_zip_binary ARCHIVE

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;    // "PK\5\6"
constexpr std::uint32_t kEntrySignature = 0x02014b50;  // "PK\1\2"
constexpr std::size_t kEndLength = 22;                 // the end record without its comment
constexpr std::size_t kEntryLength = 46;               // a central entry without its names
constexpr std::size_t kMaxComment = 0xffff;
constexpr std::size_t kInternalAttributes = 36;  // offset of the field in a central entry
constexpr unsigned char kTextBit = 1;

std::uint32_t Little(std::string_view bytes, std::size_t at, int width) {
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

struct CentralDirectory {
  std::uint64_t offset = 0, length = 0;
  std::uint32_t entries = 0;
};

// The central directory named by the end record, which lies within the last 64 KiB and 22
// bytes; its comment runs exactly to the file's end, which tells it from those bytes inside
// a comment. An empty result text means found; else it says why not.
std::string FindCentralDirectory(std::fstream& file, std::uint64_t size, CentralDirectory& cd) {
  const std::uint64_t tail_length = std::min<std::uint64_t>(size, kEndLength + kMaxComment);
  std::string tail(tail_length, '\0');
  file.seekg(static_cast<std::streamoff>(size - tail_length));
  if (!file.read(tail.data(), static_cast<std::streamsize>(tail.size()))) return "cannot read";
  for (std::size_t at = tail.size() >= kEndLength ? tail.size() - kEndLength + 1 : 0; at-- > 0;) {
    if (Little(tail, at, 4) != kEndSignature ||
        at + kEndLength + Little(tail, at + 20, 2) != tail.size()) {
      continue;
    }
    const std::uint32_t entries = Little(tail, at + 10, 2);
    cd.length = Little(tail, at + 12, 4);
    cd.offset = Little(tail, at + 16, 4);
    if (Little(tail, at + 4, 2) != 0 || Little(tail, at + 6, 2) != 0 ||
        Little(tail, at + 8, 2) != entries) {
      return "an archive of several parts is not handled";
    }
    if (entries == 0xffff || cd.length == 0xffffffff || cd.offset == 0xffffffff) {
      return "a zip64 archive is not handled";
    }
    if (cd.offset + cd.length != size - tail.size() + at) {
      return "its central directory does not end where its end record begins";
    }
    cd.entries = entries;
    return "";
  }
  return "not a zip archive (no end record)";
}

int Fail(const char* archive, const std::string& why, const char* outcome = "nothing was changed") {
  std::fprintf(stderr, "mark_zip_binary: %s: %s; %s\n", archive, why.c_str(), outcome);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mark_zip_binary ARCHIVE\n");
    return 2;
  }
  const char* archive = argv[1];
  std::fstream file(archive, std::ios::binary | std::ios::in | std::ios::out);
  if (!file) return Fail(archive, "cannot open for reading and writing");
  file.seekg(0, std::ios::end);
  const auto size = static_cast<std::uint64_t>(file.tellg());
  CentralDirectory cd;
  if (const std::string why = FindCentralDirectory(file, size, cd); !why.empty()) {
    return Fail(archive, why);
  }

  // Every entry is checked before the first is changed, so a damaged archive stays as it was.
  const std::uint64_t end = cd.offset + cd.length;
  for (const bool write : {false, true}) {
    std::uint64_t at = cd.offset;
    for (std::uint32_t i = 0; i < cd.entries; ++i) {
      std::string entry(kEntryLength, '\0');
      file.seekg(static_cast<std::streamoff>(at));
      if (at + kEntryLength > end ||
          !file.read(entry.data(), static_cast<std::streamsize>(entry.size())) ||
          Little(entry, 0, 4) != kEntrySignature) {
        return Fail(archive, "central directory entry " + std::to_string(i + 1) + " is damaged");
      }
      const auto attributes = static_cast<unsigned char>(entry[kInternalAttributes]);
      if (write && (attributes & kTextBit)) {
        const char cleared = static_cast<char>(attributes & ~kTextBit);
        file.seekp(static_cast<std::streamoff>(at + kInternalAttributes));
        file.write(&cleared, 1);
      }
      at += kEntryLength + Little(entry, 28, 2) + Little(entry, 30, 2) + Little(entry, 32, 2);
    }
    if (at != end) return Fail(archive, "its central directory holds more than its entries");
  }
  file.close();
  if (!file) return Fail(archive, "cannot write", "some entries may still be marked as text");
  return 0;
}
