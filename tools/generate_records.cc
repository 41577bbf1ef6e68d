// Writes a character definition file of N small-cell records for the benchmark: the
// numbers run through 1 to 98 (99 would end the file). The rows run through a few patterns,
// or with "varied" each row is sixteen colour digits and blanks from a fixed pseudo-random
// sequence, so that hardly two shapes are alike.
//
//   generate_records N OUT [varied]

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "varied") != 0)) {
    std::fprintf(stderr, "usage: generate_records N OUT [varied]\n");
    return 2;
  }
  const long count = std::strtol(argv[1], nullptr, 10);
  const bool varied = argc == 4;
  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out) {
    std::perror(argv[2]);
    return 1;
  }
  const char* const rows[] = {"\"       FF       \"", "\"  F7777777777F  \"",
                              "\" 6EEFEE6EE6EEE6 \"", "\"0123456789ABCDEF\"",
                              "\"   AAAAAAAAAA   \"", "\"                \""};
  constexpr char kCodes[] = "0123456789ABCDEF ";
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  std::string text = "1\r\n787458\r\n";
  for (long i = 0; i < count; ++i) {
    text += std::to_string(1 + i % 98) + "\r\n";
    for (int r = 0; r < 12; ++r) {
      if (varied) {
        text += '"';
        for (int x = 0; x < 16; ++x) {
          state = state * 6364136223846793005u + 1442695040888963407u;
          text += kCodes[(state >> 33) % (sizeof kCodes - 1)];
        }
        text += '"';
      } else {
        text += rows[(i + r) % 6];
      }
      text += "\r\n";
    }
    if (text.size() > (1 << 20)) {
      std::fwrite(text.data(), 1, text.size(), out);
      text.clear();
    }
  }
  text += "99\r\n";
  std::fwrite(text.data(), 1, text.size(), out);
  return std::fclose(out) == 0 ? 0 : 1;
}
