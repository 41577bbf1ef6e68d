// Replacement files on the real file system, with the system calls that can fail late made
// to fail on a switch.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "common/platform/file_system.h"
#include "common/platform/replacement_file.h"
#include "common/runtime/run_time_error.h"
#include "tests/support/current_directory.h"
#include "tests/support/temp_directory.h"

namespace {

// When set, fsync of a directory fails with this errno value; 0 passes every call on.
int directory_fsync_error = 0;

}  // namespace

// Takes the place of the C library's fsync in this test program, so that the flush of the
// directory that follows a rename can fail.
extern "C" int fsync(int fd) {
  struct stat st;
  if (directory_fsync_error != 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = directory_fsync_error;
    return -1;
  }
  return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace qv {
namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ReplacementFilePosixTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef F_FULLFSYNC
    GTEST_SKIP() << "the flush to disk goes through fcntl here, which this test cannot fail";
#endif
  }
  ~ReplacementFilePosixTest() override { directory_fsync_error = 0; }

  std::unique_ptr<ReplacementFile> Begin(const std::string& path) {
    auto begun = NewReplacementFile(path);
    if (auto* cause = std::get_if<std::string>(&begun)) ADD_FAILURE() << *cause;
    auto* file = std::get_if<std::unique_ptr<ReplacementFile>>(&begun);
    return file ? std::move(*file) : nullptr;
  }

  testing::TempDir temp_;
};

// A failure once the new file stands under its name would tell the caller that the old one
// is still there, when it is gone: once renamed, the file counts as put in place.
TEST_F(ReplacementFilePosixTest, AFailedFlushOfTheDirectoryAfterTheRenameIsNoFailure) {
  const std::string target = temp_ / "picture.png";
  std::ofstream(target, std::ios::binary) << "old";
  auto file = Begin(target);
  ASSERT_TRUE(file);
  std::fputs("new", file->stream());
  directory_fsync_error = EIO;
  const auto put = file->PutInPlace();
  directory_fsync_error = 0;
  EXPECT_TRUE(std::holds_alternative<std::monostate>(put))
      << "failure reported: " << std::get<std::string>(put);
  EXPECT_EQ(Read(target), "new");
}

TEST_F(ReplacementFilePosixTest, TheKitsFileServicesCountARenamedFileAsPutInPlace) {
  testing::CurrentDirectory in_dir(temp_.path());
  std::ofstream("qvsprdef.tmp", std::ios::binary) << "old";
  auto files = NewFileSystem();
  auto out = files->CreateReplacement("qvsprdef.tmp");
  out->Write("new");
  directory_fsync_error = EIO;
  try {
    out->Close();
  } catch (const RunTimeError& e) {
    ADD_FAILURE() << "failure reported: " << e.what();
  }
  directory_fsync_error = 0;
  EXPECT_EQ(Read("qvsprdef.tmp"), "new");
}

// A write that failed inside the stream leaves errno to whatever ran last: the cause given
// must not be an unrelated call's.
TEST_F(ReplacementFilePosixTest, AnEarlierWriteFailureIsNotGivenAStaleCause) {
  const std::string target = temp_ / "big.png";
  auto file = Begin(target);
  ASSERT_TRUE(file);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 1000;
  struct sigaction ignore = {}, old_action = {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &old_action), 0);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string bytes(64 * 1024, 'x');
  const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file->stream());
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old_action, nullptr);
  ASSERT_LT(written, bytes.size());
  ASSERT_TRUE(std::ferror(file->stream()));
  errno = ENOENT;  // as an unrelated look-up would leave it
  const auto put = file->PutInPlace();
  ASSERT_TRUE(std::holds_alternative<std::string>(put));
  EXPECT_NE(std::get<std::string>(put), std::strerror(ENOENT));
  std::ifstream absent(target);
  EXPECT_FALSE(absent.is_open());
}

}  // namespace
}  // namespace qv
