// The failures of a replacing file's writes, through a replacement whose stream fails on a
// switch.

#include "sprites/replacing_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "sprites/file_failure.h"

namespace qv::sprites {
namespace {

#if defined(__GLIBC__)

// A replacement whose stream takes no byte: each write of its buffer fails, setting errno to
// `cause` (0: leaving it as it was, as a stream need not say why).
class RefusingReplacement : public ReplacementFile {
 public:
  explicit RefusingReplacement(int cause) : cause_(cause) {
    cookie_io_functions_t io{};
    io.write = [](void* cookie, const char*, std::size_t) -> ssize_t {
      const int cause = *static_cast<int*>(cookie);
      if (cause != 0) errno = cause;
      return -1;
    };
    stream_ = fopencookie(&cause_, "w", io);
  }
  ~RefusingReplacement() override {
    if (stream_) std::fclose(stream_);
  }
  std::FILE* stream() override { return stream_; }
  std::variant<std::monostate, std::string> PutInPlace() override { return std::monostate(); }

 private:
  int cause_;
  std::FILE* stream_ = nullptr;
};

// A write that falls short names the stream's cause, and a stream that gives none an I/O
// error, never the cause an earlier, unrelated call left in errno.
TEST(ReplacingFileTest, AShortWriteNamesItsOwnCause) {
  const struct {
    const char* name;
    int cause;     // what the stream sets errno to; 0: nothing
    int expected;  // the cause told
  } kCases[] = {
      {"the stream says why", ENOSPC, ENOSPC},
      {"the stream says nothing", 0, EIO},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto replacement = std::make_unique<RefusingReplacement>(c.cause);
    ASSERT_NE(replacement->stream(), nullptr);
    ReplacingFile file("shapes.chr", std::move(replacement));
    errno = ENOENT;  // as a look-up before the write would leave it
    try {
      file.Write(std::string(64 * 1024, 'x'));  // more than the stream's buffer takes
      ADD_FAILURE() << "a refused write was taken";
    } catch (const FileFailure& e) {
      EXPECT_EQ(e.path(), "shapes.chr");
      EXPECT_STREQ(e.what(), std::strerror(c.expected));
    }
  }
}

#else

TEST(ReplacingFileTest, AShortWriteNamesItsOwnCause) {
  GTEST_SKIP() << "a stream that fails on a switch is made with glibc's fopencookie";
}

#endif

}  // namespace
}  // namespace qv::sprites
