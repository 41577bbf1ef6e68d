// Writes a character definition file of N small-cell records for the benchmark: the
// numbers run through 1 to 98 (99 would end the file), the rows through a few patterns.
//
//   generate_records N OUT

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: generate_records N OUT\n");
    return 2;
  }
  const long count = std::strtol(argv[1], nullptr, 10);
  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out) {
    std::perror(argv[2]);
    return 1;
  }
  const char* const rows[] = {"\"       FF       \"", "\"  F7777777777F  \"",
                              "\" 6EEFEE6EE6EEE6 \"", "\"0123456789ABCDEF\"",
                              "\"   AAAAAAAAAA   \"", "\"                \""};
  std::string text = "1\r\n787458\r\n";
  for (long i = 0; i < count; ++i) {
    text += std::to_string(1 + i % 98) + "\r\n";
    for (int r = 0; r < 12; ++r) {
      text += rows[(i + r) % 6];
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
