// The I/O floor of a qvdefine run, for tools/benchmark.sh: reads INPUT 64 KiB at a time
// and, as it goes, writes OUTPUT_BYTES bytes (in proportion to what it has read) to
// NAME.new; then, with "sync", makes them durable and renames the file into place as
// qvdefine does (fsync, rename, directory fsync), else just closes it.
//
//   io_anchor INPUT OUTPUT_BYTES NAME [sync]

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::perror(what);
    std::exit(1);
  }
}

void WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    Check(n > 0, "write");
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5 || (argc == 5 && std::strcmp(argv[4], "sync") != 0)) {
    std::fprintf(stderr, "usage: io_anchor INPUT OUTPUT_BYTES NAME [sync]\n");
    return 2;
  }
  const bool sync = argc == 5;
  const int in = open(argv[1], O_RDONLY);
  Check(in >= 0, argv[1]);
  struct stat st;
  Check(fstat(in, &st) == 0, "fstat");
  const auto input_bytes = static_cast<unsigned long long>(st.st_size);
  const unsigned long long output_bytes = std::strtoull(argv[2], nullptr, 10);
  const std::string name = argv[3];
  const std::string temporary = name + ".new";
  const int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  Check(out >= 0, temporary.c_str());

  // What is written is text of the output's kind, not zeros.
  std::vector<char> text(256 * 1024);
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = "0123456789,\r\n"[i % 13];
  std::vector<char> buffer(64 * 1024);
  unsigned long long read_so_far = 0, written = 0;
  for (;;) {
    const ssize_t n = read(in, buffer.data(), buffer.size());
    Check(n >= 0, "read");
    read_so_far += static_cast<unsigned long long>(n);
    const unsigned long long due =
        n == 0 || input_bytes == 0
            ? output_bytes
            : static_cast<unsigned long long>(static_cast<long double>(output_bytes) * read_so_far /
                                              input_bytes);
    while (written < due) {
      const auto part =
          static_cast<std::size_t>(std::min<unsigned long long>(due - written, text.size()));
      WriteAll(out, text.data(), part);
      written += part;
    }
    if (n == 0) break;
  }
  close(in);
  if (sync) {
    Check(fsync(out) == 0, "fsync");
    Check(close(out) == 0, "close");
    Check(rename(temporary.c_str(), name.c_str()) == 0, "rename");
    const std::string slash =
        name.rfind('/') == std::string::npos ? "." : name.substr(0, name.rfind('/'));
    const int dir = open(slash.c_str(), O_RDONLY | O_DIRECTORY);
    Check(dir >= 0, "directory");
    Check(fsync(dir) == 0, "directory fsync");
    close(dir);
  } else {
    Check(close(out) == 0, "close");
  }
  return 0;
}
