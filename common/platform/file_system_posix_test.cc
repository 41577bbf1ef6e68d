// The real file services and attribute command, in a temporary directory.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "common/marker_file.h"
#include "common/platform/command_interpreter.h"
#include "common/platform/file_system.h"
#include "common/platform/output_buffer.h"
#include "common/runtime/run_time_error.h"
#include "tests/support/current_directory.h"
#include "tests/support/temp_directory.h"
#include "tests/support/unprivileged_child.h"

namespace qv {
namespace {

class PosixFilesTest : public ::testing::Test {
 protected:
  PosixFilesTest() : files_(NewFileSystem()), commands_(NewAttribCommand()) {}

  static void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string Read(const std::string& name) {
    std::string text;
    std::ifstream in(name, std::ios::binary);
    for (char c; in.get(c);) text += c;
    return text;
  }
  static unsigned Mode(const std::string& name) {
    struct stat st;
    return lstat(name.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  // The names in the directory that begin with `prefix`, in byte order.
  static std::vector<std::string> NamesFrom(const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  int ErrorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const RunTimeError& e) {
      return e.number();
    }
    return 0;
  }

  testing::TempDir temp_;
  const std::string dir_ = temp_.path();
  testing::CurrentDirectory in_dir_{dir_};
  std::unique_ptr<FileSystem> files_;
  std::unique_ptr<CommandInterpreter> commands_;
};

TEST_F(PosixFilesTest, NamesMatchExactlyFirstThenIgnoringCase) {
  Write("README.TXT", "upper");
  EXPECT_EQ(files_->OpenInput("readme.txt")->Length(), 5);
  Write("readme.txt", "lower!");
  EXPECT_EQ(files_->OpenInput("readme.txt")->Length(), 6);
  EXPECT_EQ(ErrorOf([&] { files_->OpenInput("absent.bas"); }), 53);
  for (const char* bad : {"../readme.txt", "/etc/passwd", "a\\b", "", ".."}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(ErrorOf([&] { files_->OpenInput(bad); }), 64);
  }
}

TEST_F(PosixFilesTest, WhatIsNoRegularFileCannotBeOpenedAndNothingBlocks) {
  mkdir("adir", 0755);
  mkfifo("afifo", 0644);
  Write("target", "x");
  symlink("target", "alink");
  symlink("nowhere", "dangling");
  for (const char* name : {"adir", "afifo", "alink", "dangling"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ErrorOf([&] { files_->OpenInput(name); }), 75);
    EXPECT_EQ(ErrorOf([&] { files_->OpenRandom(name, true); }), 75);
    const auto info = files_->Stat(name);
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->regular);
  }
  EXPECT_FALSE(files_->Stat("absent"));
}

// A directory is not deleted as a file: 70, as DOS said, with the system's own cause.
TEST_F(PosixFilesTest, DeletingADirectoryNamesTheSystemsCause) {
  ASSERT_EQ(mkdir("qvsprdef.tmp", 0755), 0);
  try {
    files_->Delete("QVSPRDEF.TMP");
    ADD_FAILURE() << "deleted";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.code(), ErrorCode::kPermissionDenied);
#ifdef __linux__  // elsewhere the system may call it EPERM
    EXPECT_EQ(e.context(), std::string("qvsprdef.tmp: ") + std::strerror(EISDIR));
#endif
  }
}

TEST_F(PosixFilesTest, RandomAccessCreatesExtendsAndWritesOneByte) {
  {
    auto f = files_->OpenRandom("m", true);
    f->WriteAt(kStatusOffset, "V");
    // The open file tells its names as they are now, whatever the look by name said.
    EXPECT_EQ(f->Links(), 1);
    ASSERT_EQ(link("m", "m2"), 0);
    EXPECT_EQ(f->Links(), 2);
    ASSERT_EQ(unlink("m2"), 0);
    f->Close();
  }
  const std::string created = Read("m");
  EXPECT_EQ(created.size(), 1345u);
  EXPECT_EQ(created.back(), 'V');
  EXPECT_EQ(created.find_first_not_of('\0'), 1344u);
  EXPECT_EQ(ErrorOf([&] { files_->OpenRandom("absent", false); }), 53);
  EXPECT_FALSE(files_->Stat("absent"));
}

TEST_F(PosixFilesTest, AttribTakesAndGivesBackWriteBitsNeverThroughALink) {
  Write("game1.bas", "x");
  chmod("game1.bas", 0664);
  commands_->Run("attrib +r GAME1.BAS");
  EXPECT_EQ(Mode("game1.bas"), 0444u);
  commands_->Run("attrib -r game1.bas");
  EXPECT_EQ(Mode("game1.bas"), 0644u);

  testing::TempDir elsewhere;
  const std::string outside = elsewhere / "target";
  Write(outside, "keep");
  chmod(outside.c_str(), 0666);
  symlink(outside.c_str(), "qvmenu");
  commands_->Run("attrib +r qvmenu");
  EXPECT_EQ(Mode(outside), 0666u);

  commands_->Run("attrib +r absent");  // the command's own failure is nobody's business
  EXPECT_EQ(ErrorOf([&] { commands_->Run("format c:"); }), 53);
}

// The verifier's second walk repeats every "+r" of its first: a repeat is not looked at
// again (seen here by a change behind the command's back that it leaves alone), but the
// other way, and the first way after it, are.
TEST_F(PosixFilesTest, AttribTakesARepeatOfACommandItCarriedOutAsDone) {
  Write("game1.bas", "x");
  chmod("game1.bas", 0644);
  commands_->Run("attrib +r game1.bas");
  ASSERT_EQ(Mode("game1.bas"), 0444u);
  chmod("game1.bas", 0644);
  commands_->Run("attrib +r game1.bas");
  EXPECT_EQ(Mode("game1.bas"), 0644u);
  commands_->Run("attrib -r game1.bas");
  chmod("game1.bas", 0444);
  commands_->Run("attrib +r game1.bas");
  commands_->Run("attrib -r game1.bas");
  EXPECT_EQ(Mode("game1.bas"), 0644u);
  // A name it could not find is looked for again.
  commands_->Run("attrib +r late.bas");
  Write("late.bas", "x");
  chmod("late.bas", 0644);
  commands_->Run("attrib +r late.bas");
  EXPECT_EQ(Mode("late.bas"), 0444u);
}

TEST_F(PosixFilesTest, AttribLooksAtWhatIsNoRegularFileWithoutChangingOrWaitingForIt) {
  mkdir("adir", 0755);
  mkfifo("afifo", 0644);  // opening it for reading would wait for a writer
  symlink("nowhere", "dangling");
  for (const char* name : {"adir", "afifo", "dangling"}) {
    SCOPED_TRACE(name);
    const unsigned before = Mode(name);
    commands_->Run(std::string("attrib +r ") + name);
    commands_->Run(std::string("attrib -r ") + name);
    EXPECT_EQ(Mode(name), before);
  }
}

// A file that its owner may not read is changed all the same, through its name alone. Root
// reads everything, so the refusal is set up and checked in a child without root's rights.
TEST_F(PosixFilesTest, AttribChangesAFileThatItsOwnerMayNotRead) {
  chmod(dir_.c_str(), 0777);
  const std::string seen = testing::InUnprivilegedChild([] {
    const int made = open("secret.bas", O_WRONLY | O_CREAT | O_EXCL, 0000);
    if (made < 0) return std::string("could not create");
    close(made);
    if (open("secret.bas", O_RDONLY) >= 0 || errno != EACCES) return std::string("read allowed");
    auto commands = NewAttribCommand();
    commands->Run("attrib -r SECRET.BAS");
    std::string said = std::to_string(Mode("secret.bas"));
    commands->Run("attrib +r secret.bas");
    return said + " " + std::to_string(Mode("secret.bas"));
  });
  EXPECT_EQ(seen, std::to_string(0200) + " 0");
}

// The threads the kernel counts in this process: more than the test's own one under a
// user-mode emulator (qemu-user), which runs threads of its own beside the program's.
int KernelThreads() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  }
  return 0;
}

// The attribute change needs nothing but the kit's directory: with /proc hidden (in a
// mount namespace of a child's own) it works as before.
TEST_F(PosixFilesTest, AttribNeedsNoProcFileSystem) {
  chmod(dir_.c_str(), 0777);
  const std::string seen = testing::InUnprivilegedChild([] {
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
      if (errno == EINVAL && KernelThreads() > 1) return std::string("threaded");
      return std::string("no namespace of its own");
    }
    if (mount("none", "/proc", "tmpfs", 0, nullptr) != 0) return std::string("/proc not hidden");
    if (access("/proc/self/fd", F_OK) == 0) return std::string("/proc still there");
    Write("lesson1.bas", "x");
    chmod("lesson1.bas", 0664);
    auto commands = NewAttribCommand();
    commands->Run("attrib +r lesson1.bas");
    std::string said = std::to_string(Mode("lesson1.bas"));
    commands->Run("attrib -r lesson1.bas");
    return said + " " + std::to_string(Mode("lesson1.bas"));
  });
  if (seen == "threaded") {
    GTEST_SKIP() << "the kernel sees more threads than this test's one (a user-mode emulator "
                    "runs it), and gives a user namespace to a single-threaded process only";
  }
  EXPECT_EQ(seen, std::to_string(0444) + " " + std::to_string(0644));
}

// The directory is read once for names that differ in case and read again after a change:
// each step below changes it behind the services' back, then dates the change in the past,
// as an old kit's directory would be, so that the listing is kept between the calls.
TEST_F(PosixFilesTest, NamesIgnoringCaseFollowEveryChangeOfTheDirectory) {
  int age = 3600;
  const auto change = [&](const std::function<void()>& step) {
    step();
    const timespec times[2] = {{time(nullptr) - age, 0}, {time(nullptr) - age, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir_.c_str(), times, 0), 0);
    ++age;  // never the date of a listing kept before
  };
  change([] { Write("README.TXT", "1"); });
  EXPECT_EQ(files_->OpenInput("readme.txt")->Length(), 1);
  change([] { std::filesystem::rename("README.TXT", "ReadMe.Txt"); });
  EXPECT_EQ(files_->OpenInput("readme.txt")->Length(), 1);
  EXPECT_TRUE(files_->Stat("README.TXT"));
  change([] { std::filesystem::remove("ReadMe.Txt"); });
  EXPECT_EQ(ErrorOf([&] { files_->OpenInput("readme.txt"); }), 53);
  EXPECT_FALSE(files_->Stat("readme.txt"));
  change([] {
    Write("rEADME.txt", "22");
    Write("Readme.txt", "333");
  });
  EXPECT_EQ(files_->OpenInput("README.TXT")->Length(), 3);  // the first in byte order
  commands_->Run("attrib +r readme.TXT");
  EXPECT_EQ(Mode("Readme.txt"), 0444u);
  EXPECT_NE(Mode("rEADME.txt"), 0444u);
}

// Past a few megabytes the output is written back while the run goes on; the bytes that
// arrive are the same, in the same order, whatever the sizes of the writes.
TEST_F(PosixFilesTest, AnOutputOfManyMegabytesArrivesWhole) {
  std::string expected;
  auto out = files_->CreateReplacement("qvsprdef.tmp");
  for (int i = 0; expected.size() < (20u << 20); ++i) {
    const std::string piece(i % 7 == 0 ? 100'000 + i : 1 + i % 997,
                            static_cast<char>('a' + i % 26));
    out->Write(piece);
    expected += piece;
  }
  out->Close();
  EXPECT_TRUE(Read("qvsprdef.tmp") == expected);
}

// Positions whose upper 32 bits matter (file offsets of 64 bits on a 32-bit machine too);
// the file stays sparse on most file systems.
TEST_F(PosixFilesTest, PositionsPastFourGigabytes) {
  constexpr std::int64_t kFar = (std::int64_t{1} << 32) + 7;
  auto file = files_->OpenRandom("far.bin", true);
  file->WriteAt(kFar, "xy");
  char bytes[3] = {};
  EXPECT_EQ(file->ReadAt(kFar - 1, std::span<char>(bytes, 3)), 3u);
  EXPECT_EQ(std::string(bytes, 3), std::string("\0xy", 3));
  file->Close();
  EXPECT_EQ(files_->Stat("far.bin")->length, kFar + 2);
  auto input = files_->OpenInput("FAR.BIN");  // found through the directory's listing
  EXPECT_EQ(input->Length(), kFar + 2);
  input->Close();
  files_->Delete("far.bin");
}

// Times past January 2038, which a 32-bit time would not hold: a file and the directory
// dated then are found, by their names and through the listing, as any other.
TEST_F(PosixFilesTest, FilesDatedPast2038AreFound) {
  Write("lesson1.bas", "12345");
  const timespec later[2] = {{(std::int64_t{1} << 31) + 86400, 0},
                             {(std::int64_t{1} << 31) + 86400, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, "lesson1.bas", later, 0), 0) << std::strerror(errno);
  ASSERT_EQ(utimensat(AT_FDCWD, dir_.c_str(), later, 0), 0) << std::strerror(errno);
  ASSERT_TRUE(files_->Stat("lesson1.bas"));
  EXPECT_EQ(files_->Stat("lesson1.bas")->length, 5);
  EXPECT_EQ(files_->Stat("LESSON1.BAS")->length, 5);
  auto input = files_->OpenInput("Lesson1.Bas");
  EXPECT_EQ(input->Length(), 5);
  input->Close();
}

// A sprite file grows past 2 GiB as it is written: its open file's position is moved there,
// as that many bytes written before would leave it (the file stays sparse), and the writes
// from there on arrive and are put in place.
TEST_F(PosixFilesTest, AnOutputGrowsPastTwoGigabytes) {
  constexpr std::int64_t kFar = (std::int64_t{1} << 31) + 5;
  auto out = files_->CreateReplacement("qvsprdef.tmp");
  out->Write("first");
  int moved = 0;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
    if (target.rfind(dir_ + "/qvsprdef.tmp.", 0) != 0) continue;
    moved += lseek(std::stoi(fd.path().filename().string()), kFar, SEEK_SET) == kFar;
  }
  ASSERT_EQ(moved, 1) << "no open file of the replacement found";
  const std::string piece(300'000, 'z');
  out->Write(piece);
  out->Write("last");
  out->Close();
  // What was written is all there, from the moved position on ("first" was still buffered).
  const std::int64_t length = kFar + 5 + static_cast<std::int64_t>(piece.size()) + 4;
  EXPECT_EQ(files_->Stat("qvsprdef.tmp")->length, length);
  auto back = files_->OpenRandom("qvsprdef.tmp", false);
  char bytes[8] = {};
  EXPECT_EQ(back->ReadAt(length - 8, std::span<char>(bytes, 8)), 8u);
  EXPECT_EQ(std::string(bytes, 8), "zzzzlast");
  back->Close();
  files_->Delete("qvsprdef.tmp");
}

// A write that the disk took only in part leaves its bytes unwritten in the buffer; neither
// a later write nor the close may hand them over again (the file would hold them twice and
// look complete). The disk is made to take 30000 bytes, in a child, by a file size limit.
TEST_F(PosixFilesTest, AfterAFailedWriteNothingMoreIsWrittenAndCloseFails) {
  chmod(dir_.c_str(), 0777);
  const std::string seen = testing::InUnprivilegedChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    auto files = NewFileSystem();
    auto out = files->CreateReplacement("qvsprdef.tmp");
    out->Write(std::string(OutputBuffer::kSize - 4096, 'a'));  // buffered
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlim_t unlimited = limit.rlim_cur;
    limit.rlim_cur = 30000;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no file size limit");
    std::string said = std::to_string(ErrorOf([&] { out->Write(std::string(10000, 'b')); }));
    limit.rlim_cur = unlimited;
    setrlimit(RLIMIT_FSIZE, &limit);
    said += " " + std::to_string(ErrorOf([&] { out->Write("c"); }));
    const std::vector<std::string> written = NamesFrom("qvsprdef.tmp.");
    if (written.size() != 1) return std::string("no temporary file");
    said += " " + std::to_string(Read(written[0]).size());
    said += " " + std::to_string(ErrorOf([&] { out->Close(); }));
    return said + " " + std::to_string(NamesFrom("qvsprdef").size());
  });
  EXPECT_EQ(seen, "61 61 30000 61 0");
}

// A replacement is written under a name of its own and put in place, over a link, only
// when complete; what a killed run left is removed, a live run's file never.
TEST_F(PosixFilesTest, ReplacementPutsOnlyItsOwnCompleteFileInPlace) {
  Write("precious", "keep");
  ASSERT_EQ(symlink("precious", "qvsprdef.tmp"), 0);
  Write("qvsprdef.tmp.0123abcd.new", "killed run");
  Write("qvsprdef.tmp.4567cdef.new", "live run");
  const int live = open("qvsprdef.tmp.4567cdef.new", O_RDONLY);
  ASSERT_EQ(flock(live, LOCK_EX), 0);
  ASSERT_EQ(symlink("precious", "qvsprdef.tmp.89abcdef.new"), 0);
  Write("qvsprdef.tmp.notmine.new", "other");

  const std::vector<std::string> kept = {"qvsprdef.tmp.4567cdef.new", "qvsprdef.tmp.89abcdef.new",
                                         "qvsprdef.tmp.notmine.new"};
  auto out = files_->CreateReplacement("QVSPRDEF.TMP");
  std::vector<std::string> own;
  const std::vector<std::string> names = NamesFrom("qvsprdef.tmp.");
  std::set_difference(names.begin(), names.end(), kept.begin(), kept.end(),
                      std::back_inserter(own));
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(names.size(), 4u);
  EXPECT_EQ(own[0].size(), std::string("qvsprdef.tmp.01234567.new").size()) << own[0];
  out->Write("99\r\n");
  out->Close();
  EXPECT_EQ(Read("qvsprdef.tmp"), "99\r\n");
  EXPECT_EQ(Read("precious"), "keep");
  EXPECT_EQ(NamesFrom("qvsprdef.tmp."), kept);
  close(live);

  // Unfinished, it is removed and the file it would replace stays as it was.
  auto unfinished = files_->CreateReplacement("qvsprdef.tmp");
  unfinished->Write("1\r\n");
  unfinished.reset();
  EXPECT_EQ(Read("qvsprdef.tmp"), "99\r\n");
  // The live run's lock went with its descriptor: its file now counts as left behind.
  EXPECT_EQ(NamesFrom("qvsprdef.tmp."), std::vector<std::string>(kept.begin() + 1, kept.end()));
}

// A file that refuses writing is opened for reading only: its byte is read, a write fails
// with 75 and changes nothing. Root is refused nothing, so the refused part runs in a child
// without root's privileges, which first makes sure that the refusal is real.
TEST_F(PosixFilesTest, RandomAccessFallsBackToReadingOnlyWhenWritingIsRefused) {
  const std::string marker = std::string(1344, 'x') + "V" + std::string(4799, 'y');
  Write("qvcon.qv_", marker);
  chmod("qvcon.qv_", 0444);
  chmod(dir_.c_str(), 0755);
  const std::string seen = testing::InUnprivilegedChild([&] {
    const int fd = open("qvcon.qv_", O_RDWR);
    if (fd >= 0 || errno != EACCES) return std::string("writing was not refused");
    auto files = NewFileSystem();
    auto file = files->OpenRandom("qvcon.qv_", /*create=*/false);
    char status = '?';
    const std::size_t got = file->ReadAt(kStatusOffset, std::span<char>(&status, 1));
    std::string said = std::to_string(got) + " " + status;
    said += " " + std::to_string(ErrorOf([&] { file->WriteAt(kStatusOffset, "n"); }));
    file->Close();
    said += std::string(" ") + ReadMarker(*files);
    // The marker write on such a file, with an attribute command that lifts nothing: the
    // write fails and is passed over.
    class NoCommand : public CommandInterpreter {
      void Run(std::string_view) override {}
    } commands;
    ResumeNextTrap trap([](const RunTimeError&) {});
    const MarkerWriteOutcome outcome = WriteMarker(*files, commands, kFailed, trap);
    said += outcome.written ? " written" : " not written";
    if (outcome.failure) said += " " + std::to_string(outcome.failure->number());
    return said;
  });
  EXPECT_EQ(seen, "1 V 75 V not written 75");
  EXPECT_EQ(Read("qvcon.qv_"), marker);
  EXPECT_EQ(Mode("qvcon.qv_"), 0444u);
}

}  // namespace
}  // namespace qv
