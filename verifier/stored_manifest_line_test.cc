/*
 * Checks the stored line both ways, the manifest text built from such lines, the scanner that
 * finds that text in a stream, and the digest table behind it. Some tests use rows of their own,
 * others the tables this build carries, whose counts of 34 lines and 33 digests change with the
 * kit.
 */
#include "verifier/stored_manifest_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "verifier/distribution_manifest.h"
#include "verifier/stored_digests.h"
#include "verifier/stored_manifest_scanner.h"

namespace qv {
namespace {

TEST(StoredManifestLineTest, LinesAreWrittenToTheWidthAndReadBack) {
  struct Case {
    std::string_view name;
    std::int64_t size;
    std::optional<std::string> line;
  };
  // A name of 12 characters takes 14 columns with its blank and comma. One blank and the 6 digits
  // of 642408 fill the 21 exactly; the 7 digits of 1000000 would need 22.
  for (const Case& c : {
           Case{"lesson1.bas", 2841, " lesson1.bas ,   2841"},
           Case{"lesson2a.bas", 3307, " lesson2a.bas,   3307"},
           Case{"qvverify.exe", 642408, " qvverify.exe, 642408"},
           Case{"qvverify.exe", 1000000, std::nullopt},  // no blank left before the size
           Case{"end", 0, " end ,              0"},
           Case{"x", INT32_MAX, " x ,       2147483647"},
           Case{"x", std::int64_t{INT32_MAX} + 1, std::nullopt},
           Case{"x", -1, std::nullopt},
       }) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.size));
    const auto line = StoredLine(c.name, c.size);
    EXPECT_EQ(line, c.line);
    if (!line) continue;
    EXPECT_EQ(line->size(), kStoredLineWidth);
    const StoredLineFields fields = ParseStoredLine(*line);
    EXPECT_EQ(fields.name, c.name);
    EXPECT_EQ(fields.size, c.size);
    EXPECT_EQ(line->substr(0, StoredLineHead(c.name).size()), StoredLineHead(c.name));
  }
}

TEST(StoredManifestLineTest, AWindowsBuildNamesTheProgramFilesWithTheirExtension) {
  static constexpr std::string_view kRows[] = {" rocket.bas ,   12436", " qvdefine ,    630136",
                                               " qvverify ,         0", " end ,              0"};
  // Evaluated at compile time, so a row that does not fit stops the build instead of failing the
  // test.
  static constexpr auto kWindows = StoredManifestText(kRows, kWindowsProgramSuffix);
  // A view made from a bare pointer ends at the first NUL, so this relies on the one after the
  // last line.
  EXPECT_EQ(std::string_view(kWindows.data()),
            " rocket.bas ,   12436\n"
            " qvdefine.exe, 630136\n"
            " qvverify.exe,      0\n"
            " end ,              0\n");
  static constexpr auto kPosix = StoredManifestText(kRows, "");
  EXPECT_EQ(std::string_view(kPosix.data()),
            " rocket.bas ,   12436\n qvdefine ,    630136\n qvverify ,         0\n"
            " end ,              0\n");
}

TEST(StoredManifestLineTest, TheScannerFindsThisBuildsManifestOnceWhereverItLies) {
  const StoredManifestShape shape = ShapeOf(kStoredManifest);
  EXPECT_EQ(shape.lines, 34u);
  const std::string stored(kStoredManifest);
  // The second offset starts the manifest 50 bytes before the 1 MiB mark, so that its third line
  // of 22 bytes runs across it.
  for (const std::size_t at : {std::size_t{0}, std::size_t{(1 << 20) - 50}}) {
    SCOPED_TRACE(at);
    std::istringstream one(std::string(at, 'x') + stored + "tail");
    EXPECT_EQ(FindStoredManifests(one, shape), (std::vector<std::int64_t>{std::int64_t(at)}));
  }
  // A line of another width, or a manifest cut short, is no manifest.
  std::string wider = stored;
  // Byte 30 lies in the second line, which becomes one character too wide. The copy appended below
  // lacks its last two bytes.
  wider.insert(30, " ");
  std::istringstream none(wider + stored.substr(0, stored.size() - 2));
  EXPECT_TRUE(FindStoredManifests(none, shape).empty());
}

TEST(StoredDigestsTest, TheBuildsTableFollowsTheManifestAndHoldsNoDigest) {
  // Compares addresses: both views must lie in one array with nothing between them.
  EXPECT_EQ(kStoredDigests.data(), kStoredManifest.data() + kStoredManifest.size());
  EXPECT_TRUE(IsDigestTableAt(kStoredDigests, 0, 33));
  EXPECT_EQ(kStoredDigests.size(), 33 * kDigestLineBytes);
  // The end entry has no digest line, so index 33 is already past the table; the 33 before it hold
  // only marks.
  for (std::size_t i = 0; i < 34; ++i) EXPECT_EQ(StoredDigestOf(i), std::nullopt) << i;

  const std::string digest(64, 'a');
  const std::string table = DigestLine(std::nullopt) + "\n" + DigestLine(digest) + "\n";
  EXPECT_TRUE(IsDigestTableAt(table, 0, 2));
  EXPECT_EQ(StoredDigestOf(1, table), digest);
  // Upper-case digits, a short line or a line of another mark are no table.
  for (const std::string& bad :
       {std::string(64, 'A'), std::string(63, 'a'), std::string(64, '*')}) {
    EXPECT_FALSE(IsDigestTableAt(bad + "\n", 0, 1)) << bad;
  }
}

}  // namespace
}  // namespace qv
