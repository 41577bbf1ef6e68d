// tools/stamp_manifest run on made-up binaries: the stored manifest is found wherever it
// lies, a chunk boundary of the reader included, and written in place.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/marker_file.h"
#include "tests/support/temp_directory.h"
#include "verifier/distribution_manifest.h"
#include "verifier/stored_digests.h"

extern char** environ;

namespace qv {
namespace {

int RunStamp(std::vector<std::string> args) {
  args.insert(args.begin(), QV_STAMP_MANIFEST_BIN);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The stored manifest with `name`'s size replaced, as the stamp must leave it.
std::string WithSize(std::string stored, const std::string& head, const std::string& size) {
  const std::size_t line = stored.find("\n" + head) + 1;
  stored.replace(line + 21 - size.size(), size.size(), size);
  return stored;
}

// The stored manifest and its digest table, as a build of the verifier holds them.
std::string StoredTables() { return std::string(kStoredManifest) + std::string(kStoredDigests); }

TEST(StampManifestTest, TheManifestIsFoundAnywhereAndStampedInPlace) {
  const std::string stored = StoredTables();
  // 1 MiB is the reader's chunk: a manifest before it, across it, and at the file's end.
  for (const std::size_t at : {std::size_t{7}, std::size_t{(1 << 20) - 100},
                               std::size_t{(1 << 20) - 3}, std::size_t{(3 << 20)}}) {
    SCOPED_TRACE(at);
    qv::testing::TempDir dir;
    const std::string binary = std::string(at, 'x') + stored + std::string(at % 5, '\0');
    Write(dir / "qvverify", binary);
    Write(dir / "qvdefine", std::string(1234, 'd'));
    ASSERT_EQ(RunStamp({dir / "qvverify", dir / "qvdefine"}), 0);

    std::string want = WithSize(stored, " qvdefine ,", "1234");
    want = WithSize(want, " qvverify ,", std::to_string(binary.size()));
    EXPECT_EQ(Read(dir / "qvverify"),
              binary.substr(0, at) + want + binary.substr(at + want.size()));
  }
}

TEST(StampManifestTest, RowsAndDigestsComeFromTheKitAndAnythingAmbiguousIsRefused) {
  qv::testing::TempDir dir;
  const std::string stored = StoredTables();
  Write(dir / "qvverify", "head" + stored + "tail");
  Write(dir / "qvdefine", "d");
  DistributionManifest manifest;
  for (auto e = manifest.Next(); e.name != kEndEntryName; e = manifest.Next()) {
    if (e.name != "qvverify" && e.name != "qvdefine") Write(dir / e.name, std::string(5, 'k'));
  }
  ASSERT_EQ(RunStamp({dir / "qvverify", dir / "qvdefine", dir.path()}), 0);
  const std::string after = Read(dir / "qvverify").substr(4);
  ASSERT_EQ(after.size(), stored.size() + 4);
  const std::string table = after.substr(kStoredManifest.size(), kStoredDigests.size());
  DistributionManifest stamped(after);
  std::size_t index = 0;
  for (auto e = stamped.Next(); e.name != kEndEntryName; e = stamped.Next(), ++index) {
    const int want = e.name == "qvverify"   ? static_cast<int>(stored.size()) + 8
                     : e.name == "qvdefine" ? 1
                                            : 5;
    EXPECT_EQ(e.size, want) << e.name;
    // sha256sum of "d" and of "kkkkk"; none for the verifier and the marker.
    const std::optional<std::string> digest =
        e.name == "qvverify" || e.name == kMarkerName ? std::nullopt
        : e.name == "qvdefine"
            ? std::optional<std::string>(
                  "18ac3e7343f016890c510e93f935261169d9e3f565436429830faf0934f4f8e4")
            : "9c01236c4702a07d498d876f502ebf793fb2bc4eb4b4019c82893f921535f75a";
    EXPECT_EQ(StoredDigestOf(index, table), digest) << e.name;
  }

  // Two manifests, none, or one without its digest table, and the binary is left as it was.
  for (const std::string& bytes :
       {stored + stored, std::string("no manifest here"), std::string(kStoredManifest) + "tail"}) {
    Write(dir / "qvverify", bytes);
    EXPECT_NE(RunStamp({dir / "qvverify", dir / "qvdefine"}), 0);
    EXPECT_EQ(Read(dir / "qvverify"), bytes);
  }
}

}  // namespace
}  // namespace qv
