/*
 * Checks the manifest built into the verifier and the walk over it. The first two tests read the
 * built-in text and pin its line width, its number of entries and its agreement with
 * kKitFileNames. The last one uses a small text of its own for odd spacing, the end of the data
 * and Restart.
 */
#include "verifier/distribution_manifest.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "common/program/kit_file_names.h"
#include "common/runtime/run_time_error.h"
#include "verifier/stored_manifest_line.h"

namespace qv {
namespace {

TEST(DistributionManifestTest, StoredManifestHas33FilesAndTheEndEntry) {
  const std::string stored(kStoredManifest);
  std::size_t lines = 0;
  // Needs a "\n" after the last line too: npos + 1 is 0, which would start the loop over.
  for (std::size_t at = 0; at < stored.size(); at = stored.find('\n', at) + 1, ++lines) {
    EXPECT_EQ(stored.find('\n', at) - at, 21u) << stored.substr(at, 30);
  }
  EXPECT_EQ(lines, 34u);

  DistributionManifest manifest;
  std::set<std::string> names;
  ManifestEntry entry = manifest.Next();
  EXPECT_EQ(entry.name, "lesson1.bas");
  EXPECT_EQ(entry.size, 2841);
  // A set drops duplicates, so 33 names means 33 different ones.
  for (; entry.name != kEndEntryName; entry = manifest.Next()) names.insert(entry.name);
  EXPECT_EQ(names.size(), 33u);
  EXPECT_TRUE(names.count("qvcon.qv_"));
  EXPECT_EQ(entry.size, 0);
}

// The names that every program's snapshots keep clear of are the stored manifest's, but for
// the program suffix of a Windows build.
TEST(DistributionManifestTest, KitFileNamesAreTheManifestsNames) {
  std::vector<std::string> stored;
  DistributionManifest manifest;
  for (auto entry = manifest.Next(); entry.name != kEndEntryName; entry = manifest.Next()) {
    std::string name = entry.name;
    // Wraps around for a name shorter than the suffix; the size check below comes first and keeps
    // it from being used.
    const std::size_t suffix = name.size() - kWindowsProgramSuffix.size();
    if (name.size() > kWindowsProgramSuffix.size() &&
        name.substr(suffix) == kWindowsProgramSuffix) {
      name.resize(suffix);
    }
    stored.push_back(name);
  }
  // Compares the order as well as the names.
  EXPECT_EQ(stored, std::vector<std::string>(std::begin(kKitFileNames), std::end(kKitFileNames)));
}

TEST(DistributionManifestTest, LinesAreTakenApartByTheirFields) {
  DistributionManifest manifest(
      " lesson1.bas ,   2841\n"
      " lesson2a.bas,   3307\n"
      "\t\n  spaced   ,007\n"
      " end        ,      0\n");
  struct Want {
    const char* name;
    std::int32_t size;
  };
  for (const Want& want :
       {Want{"lesson1.bas", 2841}, Want{"lesson2a.bas", 3307}, Want{"spaced", 7}, Want{"end", 0}}) {
    SCOPED_TRACE(want.name);
    // One manifest serves all cases, so they must stand in stored order.
    const ManifestEntry entry = manifest.Next();
    EXPECT_EQ(entry.name, want.name);
    EXPECT_EQ(entry.size, want.size);
  }
  try {
    // The end entry was handed out like any other; only the call after it throws.
    manifest.Next();
    ADD_FAILURE() << "read past the end";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.code(), ErrorCode::kOutOfData);
  }
  // Works even after the throw, which left the position at the end of the text.
  manifest.Restart();
  EXPECT_EQ(manifest.Next().name, "lesson1.bas");
}

}  // namespace
}  // namespace qv
