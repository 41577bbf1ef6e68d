/*
 * Builds a source directory that matches the manifest, spoils it in one way at a time, and checks
 * what MatchSourceDirectory returns. The manifest drives both sides: SampleSource walks it to
 * create the files, and the matcher gets a fresh copy with its position at the start. An intact
 * directory must give files and no problems; a spoilt one must give one problem and no files.
 */
#include "tools/source_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/temp_directory.h"
#include "tests/support/unprivileged_child.h"
#include "tools/kit_files.h"

namespace qv::tools {
namespace {

namespace fs = std::filesystem;

// A source directory of stand-ins in a fresh temporary directory.
struct SampleSource {
  // Names the maker makes are left out, since the matcher would report each of them as a problem.
  SampleSource() {
    DistributionManifest manifest;
    for (auto e = manifest.Next(); e.name != kEndEntryName; e = manifest.Next()) {
      if (!MadeByTheMaker(e.name)) WriteBytes(dir / e.name, StandIn(e.name, 40));
    }
  }

  // Must stay above dir, which is initialised from it before the constructor body writes any file.
  qv::testing::TempDir temp;
  fs::path dir = temp.path();
};

TEST(SourceDirectoryTest, EveryFileIsMatchedInManifestOrderWhateverItsCase) {
  SampleSource source;
  const fs::path& dir = source.dir;
  fs::rename(dir / "game3.bas", dir / "Game3.BAS");
  // The head " qvmanual.txt," takes 14 of the 21 columns and one blank must follow, which leaves
  // six digits.
  WriteBytes(dir / "qvmanual.txt", std::string(999999, 'x'));  // the most its line holds
  const SourceMatch match = MatchSourceDirectory(dir, DistributionManifest());
  // The message is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(match.problems.empty()) << match.problems.front();
  // The 33 files of the manifest less the two programs and the marker.
  ASSERT_EQ(match.files.size(), 30u);
  EXPECT_EQ(match.files.front().name, "lesson1.bas");
  EXPECT_EQ(match.files.back().name, "readme.txt");
  for (const auto& file : match.files) {
    if (file.name == "game3.bas") {
      EXPECT_EQ(file.path, dir / "Game3.BAS");
    }
    if (file.name == "qvmanual.txt") {
      EXPECT_EQ(file.length, 999999u);
    }
  }
}

TEST(SourceDirectoryTest, EachMismatchIsNamedAndNoFileIsHandedOut) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> spoil;
    std::string problem;
  };
  // Each spoil must cause exactly one problem. The two sizes pass different limits: 1000000 needs
  // a seventh digit where lesson10.bas has room for six, and 1ull << 31 is one more than
  // INT32_MAX.
  const std::vector<Case> cases = {
      {"missing", [](const fs::path& d) { fs::remove(d / "lesson6.bas"); },
       "/lesson6.bas: missing (lesson6.bas is a file of the distribution)"},
      {"extra", [](const fs::path& d) { WriteBytes(d / "notes.txt", ""); },
       "/notes.txt: is not a file of the distribution"},
      {"made by the maker", [](const fs::path& d) { WriteBytes(d / "QVVERIFY", ""); },
       "/QVVERIFY: is made by the distribution maker; remove it from the source directory"},
      {"two cases of one name", [](const fs::path& d) { WriteBytes(d / "README.TXT", ""); },
       "/readme.txt: more than one file for readme.txt: "},
      {"directory",
       [](const fs::path& d) {
         fs::remove(d / "qvdemo");
         fs::create_directory(d / "qvdemo");
       },
       "/qvdemo: is a directory, not a file"},
      {"link",
       [](const fs::path& d) {
         // The link leads to a regular file of the kit, so a matcher that followed it would find
         // nothing wrong.
         fs::remove(d / "qvmenu");
         fs::create_symlink(d / "readme.txt", d / "qvmenu");
       },
       "/qvmenu: is a symbolic link, not the file itself"},
      {"fifo",
       [](const fs::path& d) {
         // mkfifo fails on a path that exists, so the regular file has to go first.
         fs::remove(d / "qvcode.txt");
         mkfifo((d / "qvcode.txt").c_str(), 0600);
       },
       "/qvcode.txt: is not a regular file"},
      {"too large for its line",
       [](const fs::path& d) { fs::resize_file(d / "lesson10.bas", 1000000); },
       "/lesson10.bas: 1000000 bytes, too large for the stored manifest line of lesson10.bas"},
      {"too large for 32 bits",
       [](const fs::path& d) { fs::resize_file(d / "qvdemo.txt", 1ull << 31); },
       "/qvdemo.txt: 2147483648 bytes, too large for the stored manifest line of qvdemo.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SampleSource fresh;
    c.spoil(fresh.dir);
    const SourceMatch match = MatchSourceDirectory(fresh.dir, DistributionManifest());
    ASSERT_EQ(match.problems.size(), 1u);
    // Only the start is compared, because the line for two files under one name goes on after the
    // expected text.
    EXPECT_EQ(match.problems[0].substr(0, fresh.dir.string().size() + c.problem.size()),
              fresh.dir.string() + c.problem);
    EXPECT_TRUE(match.files.empty());
  }
}

// Root reads every file, so the refusal is met by an ordinary user.
TEST(SourceDirectoryTest, AFileThatCannotBeReadIsNamed) {
  SampleSource source;
  source.temp.GiveToUnprivilegedUser();
  // Mode 0 shuts out even the file's owner, unless that user is privileged.
  ASSERT_EQ(chmod((source.dir / "game4.bas").c_str(), 0), 0);
  const std::string said = qv::testing::InUnprivilegedChild([&] {
    const SourceMatch match = MatchSourceDirectory(source.dir, DistributionManifest());
    std::string all;
    for (const auto& problem : match.problems) all += problem + "\n";
    return all + std::to_string(match.files.size()) + " files";
  });
  EXPECT_EQ(said,
            (source.dir / "game4.bas").string() + ": cannot be read (Permission denied)\n0 files");
}

}  // namespace
}  // namespace qv::tools
