// tools/make_distribution.sh run as a kit maintainer runs it, and its archives unpacked and
// verified as a learner does, as an ordinary user.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/program_runner.h"

namespace qv::e2e {
namespace {

// Runs the distribution maker on a directory of made-up kit files and checks what it publishes:
// the kit as tar and as zip, a tools archive and a checksum list. The fixture fills the source
// directory, Make and MakeWith start the script, and Unpack and Verify then act on the result as
// an ordinary user. Order matters around verification, which rewrites the marker and takes away
// write permission, so stored modes and contents are checked before it. Several refusal tests pass
// paths that do not exist yet, so that one appearing afterwards shows the run went too far.
const std::vector<std::string> kMadeByTheMaker = {"qvcon.qv_", "qvdefine", "qvverify"};
// What a run for this machine's platform writes, by name.
const std::vector<std::string> kPublished = {"SHA256SUMS", "quorva-linux-x86_64.tar.gz",
                                             "quorva-linux-x86_64.zip",
                                             "quorva-tools-linux-x86_64.tar.gz"};

// Sorted because readdir promises no order and callers compare whole lists. The order is by byte,
// so GAME3.BAS comes before every lower-case name. A directory that cannot be opened throws
// instead of passing for an empty one.
std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) throw std::runtime_error("cannot list " + dir);
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

RunResult RunWith(const std::string& program, const std::string& dir, std::vector<std::string> args,
                  bool unprivileged = false) {
  RunOptions options;
  options.args = std::move(args);
  options.unprivileged = unprivileged;
  return RunProgram(program, dir, options);
}

// GoogleTest builds a new fixture for each test, so every test starts from a freshly filled source
// directory. Tests that need a damaged or differently named source work on a copy.
class DistributionE2eTest : public ::testing::Test {
 protected:
  // A source directory as a maintainer keeps it: every file of the kit but the programs and
  // the marker, with lengths other than the stored manifest's, one name in upper case.
  DistributionE2eTest() {
    // The helper program writes its files into its working directory, which is why the target is
    // "." here.
    const RunResult r = RunWith(QV_DISTRIBUTION_SOURCE_BIN, source.path(), {"stand-ins", "."});
    // A constructor cannot use the ASSERT_ macros, which return from the function, so a failed
    // setup is thrown instead.
    if (r.exit_status != 0) throw std::runtime_error("stand-ins: " + r.err);
    int i = 0;
    for (const auto& name : NamesIn(source.path())) {
      // The length grows with the place in the sorted list: 100 bytes for the first file, 117 for
      // the second, 134 for the third. Whole lines are added until there are enough, then the
      // resize cuts the surplus; i moves on only there, so both steps use the same length.
      std::string bytes;
      while (bytes.size() < 100 + 17 * static_cast<std::size_t>(i)) bytes += "' " + name + "\r\n";
      bytes.resize(100 + 17 * static_cast<std::size_t>(i++));
      // The old file has to go first: writing GAME3.BAS would otherwise leave game3.bas beside it,
      // and the source would hold one file too many.
      unlink((source / name).c_str());
      WriteFile(source / (name == "game3.bas" ? "GAME3.BAS" : name), bytes);
    }
  }

  // Runs the maker on `from` in `dir` (a maintainer may start it anywhere).
  static RunResult Make(const std::string& from, const std::string& output,
                        const std::string& dir) {
    return MakeWith({from, output}, dir);
  }
  // Arguments are passed on untouched, so tests can put options before the two directories. A test
  // may name a build directory that does not exist, to see whether a refused run got as far as
  // creating it.
  static RunResult MakeWith(std::vector<std::string> args, const std::string& dir,
                            const std::string& release_build = QV_RELEASE_BUILD_DIR) {
    RunOptions options;
    options.args = std::move(args);
    // The fixed SOURCE_DATE_EPOCH keeps the time of the run out of the archives; the tests that
    // compare bytes or checksums between two runs rest on it.
    options.env = {"QV_RELEASE_BUILD_DIR=" + release_build, "SOURCE_DATE_EPOCH=1700000000"};
    return RunProgram(QV_SOURCE_DIR "/tools/make_distribution.sh", dir, options);
  }

  // Makes the distribution into `out`, readable by the ordinary user.
  void MakeInto(const TempDir& out) {
    const RunResult r = Make(source.path(), out.path(), out.path());
    // A failed ASSERT_ returns from this helper only; the calling test carries on.
    ASSERT_EQ(r.exit_status, 0) << r.err;
    out.GiveToUnprivilegedUser();
  }

  // Unpacks `archive` into the empty `kit` as the ordinary user would.
  static void Unpack(const std::string& archive, const TempDir& kit) {
    // The unpacking program runs as the ordinary user, so that user must own the directory before
    // it can create files there.
    kit.GiveToUnprivilegedUser();
    // Any name that does not end in .zip is handed to tar as a gzip archive.
    const bool zip = archive.ends_with(".zip");
    const RunResult r = zip ? RunWith("/usr/bin/unzip", kit.path(), {"-q", archive}, true)
                            : RunWith("/usr/bin/tar", kit.path(), {"-xzf", archive}, true);
    ASSERT_EQ(r.exit_status, 0) << r.err;
  }

  // Starts the qvverify that came out of the archive, not the one from the build tree, so this
  // also needs the archive to have kept its execute permission.
  static RunResult Verify(const TempDir& kit) {
    RunOptions options = Env("QV_DISPLAY=none");
    options.unprivileged = true;
    return RunProgram(kit / "qvverify", kit.path(), options);
  }

  TempDir source;
};

// The engine author's tools archive: qvsprites, its usage texts and the guide's example,
// summed with the kit's archives.
TEST_F(DistributionE2eTest, ToolsArchiveHoldsQvspritesItsHelpAndTheExample) {
  TempDir out;
  MakeInto(out);
  TempDir tools;
  Unpack(out / "quorva-tools-linux-x86_64.tar.gz", tools);
  EXPECT_EQ(NamesIn(tools.path()),
            (std::vector<std::string>{"defshape.bas", "engine_pcbasic.bas", "palettes",
                                      "pcbasic_shell.sh", "qvsprites", "qvsprites.txt",
                                      "run_with_bwbasic.sh", "run_with_pcbasic.sh"}));
  // The editors' palette files, which the import's refusal points to; readable by all.
  EXPECT_EQ(NamesIn(tools / "palettes"),
            (std::vector<std::string>{"quorva-16.gpl", "quorva-16.hex", "quorva-16.pal",
                                      "quorva-2.gpl", "quorva-2.hex", "quorva-2.pal",
                                      "quorva-256.gpl", "quorva-256.hex", "quorva-256.pal"}));
  EXPECT_EQ(Mode(tools / "palettes") & 0777, 0755u);
  EXPECT_EQ(Mode(tools / "palettes/quorva-16.gpl") & 0777, 0644u);
  EXPECT_EQ(ReadFile(tools / "palettes/quorva-16.hex").substr(0, 14), "000000\n0000AA\n");
  for (const char* name : {"defshape.bas", "engine_pcbasic.bas", "pcbasic_shell.sh"})
    EXPECT_EQ(ReadFile(tools / name), ReadFile(QV_SOURCE_DIR "/docs/examples/" + std::string(name)))
        << name;
  EXPECT_EQ(Mode(tools / "qvsprites") & 0111, 0111u);
  RunOptions options;
  options.args = {"--help"};
  options.unprivileged = true;
  const RunResult help = RunProgram(tools / "qvsprites", tools.path(), options);
  EXPECT_EQ(help.exit_status, 0);
  const std::string text = ReadFile(tools / "qvsprites.txt");
  // Position 0 means the text file begins with exactly what --help prints; more may follow it.
  EXPECT_EQ(text.find(help.out), 0u);
  EXPECT_NE(text.find("usage: qvsprites import"), std::string::npos);
  // The two spaces before the name and the line end after it are the layout of sha256sum, and they
  // pin the entire name, not just a part of one.
  EXPECT_NE(ReadFile(out / "SHA256SUMS").find("  quorva-tools-linux-x86_64.tar.gz\n"),
            std::string::npos);
}

TEST_F(DistributionE2eTest, BothArchivesHoldTheKitAndVerifyForAnOrdinaryUser) {
  TempDir out;
  MakeInto(out);
  EXPECT_EQ(NamesIn(out.path()), kPublished);

  // The listings give the modes and order as stored: manifest order, owner-writable,
  // programs executable.
  const std::string tar =
      RunWith("/usr/bin/tar", out.path(), {"-tvzf", "quorva-linux-x86_64.tar.gz"}).out;
  const std::string zip =
      RunWith("/usr/bin/unzip", out.path(), {"-Z", "quorva-linux-x86_64.zip"}).out;
  for (const std::string* listing : {&tar, &zip}) {
    EXPECT_LT(listing->find("lesson1.bas"), listing->find("lesson2a.bas"));
    EXPECT_LT(listing->find("qvverify"), listing->find("readme.txt"));
    EXPECT_NE(listing->find("-rwxr-xr-x"), std::string::npos);
  }
  const std::string tar_names =
      RunWith("/usr/bin/tar", out.path(), {"-tzf", "quorva-linux-x86_64.tar.gz"}).out;
  EXPECT_EQ(tar_names.find('/'), std::string::npos) << tar_names;  // top level only
  // One line per entry: the 30 files of the source directory and the three the maker adds.
  EXPECT_EQ(std::count(tar_names.begin(), tar_names.end(), '\n'), 33);

  std::vector<std::string> expected = NamesIn(source.path());
  // The archives store the name in lower case whatever the source calls it. The list is sorted
  // again below, as the renamed file and the three added ones are out of place.
  for (auto& name : expected) name = name == "GAME3.BAS" ? "game3.bas" : name;
  expected.insert(expected.end(), kMadeByTheMaker.begin(), kMadeByTheMaker.end());
  std::sort(expected.begin(), expected.end());

  std::string programs;
  for (const std::string archive : {"quorva-linux-x86_64.tar.gz", "quorva-linux-x86_64.zip"}) {
    SCOPED_TRACE(archive);
    TempDir kit;
    Unpack(out / archive, kit);
    ASSERT_EQ(NamesIn(kit.path()), expected);
    for (const auto& name : expected) {
      // As unpacked, every file is writable by its owner and only the two programs are executable.
      // This must be read before Verify, which changes the modes.
      const unsigned mode = Mode(kit / name);
      EXPECT_NE(mode & 0200, 0u) << name;
      EXPECT_EQ((mode & 0100) != 0, name == "qvverify" || name == "qvdefine") << name;
    }
    EXPECT_EQ(ReadFile(kit / "game3.bas"), ReadFile(source / "GAME3.BAS"));
    EXPECT_EQ(ReadFile(kit / "lesson6.bas"), ReadFile(source / "lesson6.bas"));
    const std::string marker = ReadFile(kit / "qvcon.qv_");
    ASSERT_EQ(marker.size(), 6144u);
    // The marker is shipped unverified; the same byte must read 'V' once the verifier has run on
    // the intact kit.
    EXPECT_NE(marker[1344], 'V');
    const std::string both = ReadFile(kit / "qvverify") + ReadFile(kit / "qvdefine");
    // Empty on the first pass, so the comparison happens on the second: the zip must hold the same
    // program bytes as the tar archive.
    if (!programs.empty()) {
      EXPECT_EQ(both, programs);
    }
    programs = both;

    const RunResult r = Verify(kit);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFile(kit / "qvcon.qv_").at(1344), 'V');
    // A successful verification leaves every file read-only except the marker, which the verifier
    // must be able to write again.
    for (const auto& name : expected) {
      EXPECT_EQ((Mode(kit / name) & 0222) != 0, name == "qvcon.qv_") << name;
    }
  }
}

// zip marks entries that look like text, and unzip -a converts the line ends of those: the
// kit's lengths would change and its verification fail. Every entry is marked binary.
TEST_F(DistributionE2eTest, NoZipEntryIsMarkedTextSoUnzipInTextModeKeepsEveryByte) {
  TempDir out, kit;
  MakeInto(out);
  std::istringstream listing(
      RunWith("/usr/bin/zipinfo", out.path(), {"quorva-linux-x86_64.zip"}).out);
  int entries = 0;
  for (std::string line; std::getline(listing, line);) {
    if (line.empty() || line[0] != '-') continue;  // the heading and the totals
    std::istringstream fields(line);
    std::string mode, version, system, length, type;
    // The fifth column of a zipinfo line starts with 'b' for a binary entry and 't' for a text
    // one.
    fields >> mode >> version >> system >> length >> type;
    EXPECT_EQ(type[0], 'b') << line;
    ++entries;
  }
  // Without this count, a listing in which no line began with '-' would pass with nothing checked.
  EXPECT_EQ(entries, 33);

  // Unpacked by hand because Unpack does not pass -a, the option that converts text entries.
  kit.GiveToUnprivilegedUser();
  const RunResult r =
      RunWith("/usr/bin/unzip", kit.path(), {"-q", "-a", out / "quorva-linux-x86_64.zip"}, true);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  for (const auto& name : NamesIn(source.path())) {
    EXPECT_EQ(ReadFile(kit / (name == "GAME3.BAS" ? "game3.bas" : name)), ReadFile(source / name))
        << name;
  }
  EXPECT_EQ(Verify(kit).exit_status, 0);
  EXPECT_EQ(ReadFile(kit / "qvcon.qv_").at(1344), 'V');
}

// The second run starts in an unrelated working directory, so a path or directory order leaking
// into an archive would show up as a byte difference.
TEST_F(DistributionE2eTest, SameSourceGivesTheSameArchivesFromAnyDirectory) {
  TempDir first, second, elsewhere;
  ASSERT_EQ(Make(source.path(), first.path(), first.path()).exit_status, 0);
  const RunResult r = Make(source.path(), second.path(), elsewhere.path());
  ASSERT_EQ(r.exit_status, 0) << r.err;
  for (const std::string archive : {"quorva-linux-x86_64.tar.gz", "quorva-linux-x86_64.zip"}) {
    EXPECT_EQ(ReadFile(first / archive), ReadFile(second / archive)) << archive;
  }
}

// The archives carry their platform in their names, and SHA256SUMS lists what the run made;
// the old target names are the x86-64 platform's. An unknown target is refused before the
// build, with nothing written.
TEST_F(DistributionE2eTest, TargetsNameThePlatformAndAnUnknownOneIsRefusedBeforeTheBuild) {
  TempDir plain;
  MakeInto(plain);
  const std::string sums = ReadFile(plain / "SHA256SUMS");
  std::vector<std::string> listed;
  std::istringstream lines(sums);
  // Each line is a checksum and a name. The names are kept in file order, where the zip comes
  // before the tar archive, unlike in the sorted kPublished.
  for (std::string sum, name; lines >> sum >> name;) listed.push_back(name);
  EXPECT_EQ(listed,
            (std::vector<std::string>{"quorva-linux-x86_64.zip", "quorva-linux-x86_64.tar.gz",
                                      "quorva-tools-linux-x86_64.tar.gz"}));

  const std::vector<std::string> same[] = {
      {"--target", "linux-x86_64"}, {"--target=linux"}, {"--target", "linux"}};
  for (const auto& options : same) {
    SCOPED_TRACE(options.back());
    TempDir out;
    std::vector<std::string> args = options;
    args.insert(args.end(), {source.path(), out.path()});
    const RunResult r = MakeWith(args, out.path());
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(NamesIn(out.path()), kPublished);
    // Equal checksum lists mean equal archives, so all three spellings give the same bytes as a
    // run with no target.
    EXPECT_EQ(ReadFile(out / "SHA256SUMS"), sums);
  }

  // Near misses are included: an architecture alone, a capital letter, a trailing comma and an
  // empty name. None may be taken for a known target.
  for (const std::string target : {"linux-i386", "x86_64", "Linux-x86_64", "all,", "macos", ""}) {
    SCOPED_TRACE(target);
    TempDir dir;
    const RunResult r =
        MakeWith({"--target", target, source.path(), dir / "out"}, dir.path(), dir / "release");
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_NE(r.err.find("unknown target " + target +
                         " (known: linux-x86_64 linux-arm64 "
                         "linux-armhf windows-x86_64, all"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(Exists(dir / "out"));
    EXPECT_FALSE(Exists(dir / "release"));
  }
}

TEST_F(DistributionE2eTest, DirectoriesNamedLikeOptionsAreTakenAsDirectories) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "-source").c_str(), 0755), 0);
  for (const auto& name : NamesIn(source.path())) {
    WriteFile(dir / ("-source/" + name), ReadFile(source / name));
  }
  // The "--" ends the options, so the two names after it are read as directories despite their
  // leading dash. The output directory does not exist yet; the maker creates it.
  const RunResult r = MakeWith({"--", "-source", "-out"}, dir.path());
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(NamesIn(dir / "-out"), kPublished);
}

// Archives made inside the source directory would be files too many there for every later
// run: such an output directory is refused before anything is built.
TEST_F(DistributionE2eTest, AnOutputDirectoryInTheSourceDirectoryIsRefusedBeforeTheBuild) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "source").c_str(), 0755), 0);
  for (const auto& name : NamesIn(source.path())) {
    WriteFile(dir / ("source/" + name), ReadFile(source / name));
  }
  ASSERT_EQ(symlink("source", (dir / "link").c_str()), 0);
  // This link leads back to the directory it is in, so source/self/out is really source/out. The
  // name list below is taken after it is made and therefore includes it.
  ASSERT_EQ(symlink(".", (dir / "source/self").c_str()), 0);
  const std::vector<std::string> names = NamesIn(dir / "source");
  struct Case {
    std::string source, output;
  };
  // The same place is reached by plain name, trailing slash, dot segments, links on either side
  // and absolute path, so comparing the two arguments as text would not be enough.
  const Case cases[] = {
      {"source", "source"},
      {"source", "source/"},
      {"source", "./source/../source"},
      {"source", "source/out"},
      {"source", "source/a/b"},
      {"source", "link"},
      {"source", "link/out"},
      {"link", "source/out"},
      {"source/", "source/self/out"},
      {"source", dir.path() + "/source/out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source + " " + c.output);
    const RunResult r = MakeWith({c.source, c.output}, dir.path(), dir / "release");
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_NE(r.err.find("choose an output directory outside the source directory"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(NamesIn(dir / "source"), names);
    EXPECT_FALSE(Exists(dir / "release"));
  }

  // A directory beside the source whose name begins with the source's is not inside it.
  ASSERT_EQ(unlink((dir / "source/self").c_str()), 0);
  const RunResult r = MakeWith({"source", "source2"}, dir.path());
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(NamesIn(dir / "source2"), kPublished);
}

TEST_F(DistributionE2eTest, AChangedFileFailsTheRunAndIsNamed) {
  TempDir out, kit;
  MakeInto(out);
  Unpack(out / "quorva-linux-x86_64.zip", kit);
  WriteFile(kit / "game5.bas", ReadFile(kit / "game5.bas") + "x");
  const RunResult r = Verify(kit);
  // The exit status is 0 for a failed verification too; the result is told by the marker byte,
  // here 'n', and by the file named on the error stream.
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(ReadFile(kit / "qvcon.qv_").at(1344), 'n');
  EXPECT_NE(r.err.find("game5.bas"), std::string::npos) << r.err;
}

TEST_F(DistributionE2eTest, ASourceDirectoryThatDoesNotMatchIsRefusedAndNothingIsWritten) {
  struct Case {
    const char* what;
    // Damages a fresh copy of the source, so one case cannot affect the next; the maker's message
    // must then contain the text in named.
    void (*spoil)(const TempDir& source);
    const char* named;
  };
  const Case cases[] = {
      {"a file missing", [](const TempDir& s) { unlink((s / "lesson6.bas").c_str()); },
       "lesson6.bas"},
      {"a file too many", [](const TempDir& s) { WriteFile(s / "notes.txt", "x"); }, "notes.txt"},
      {"a link under a name",
       [](const TempDir& s) {
         // The link can only be made once the name is free. It points to a real kit file, so
         // opening qvmenu still works and only a check of the entry itself can tell that it is a
         // link.
         unlink((s / "qvmenu").c_str());
         (void)!symlink("readme.txt", (s / "qvmenu").c_str());
       },
       "qvmenu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir spoilt, out;
    for (const auto& name : NamesIn(source.path())) {
      WriteFile(spoilt / name, ReadFile(source / name));
    }
    c.spoil(spoilt);
    const RunResult r = Make(spoilt.path(), out / "new", out.path());
    EXPECT_NE(r.exit_status, 0);
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    EXPECT_FALSE(Exists(out / "new"));
  }
}

}  // namespace
}  // namespace qv::e2e
