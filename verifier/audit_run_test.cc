/*
 * Checks the audit from its options down to single files, on in-memory file systems with injected
 * faults and with the real hash. The fixture holds a kit with good and faulty files and runs
 * RunAudit over it, capturing the report and the diagnostics separately. Tests that need another
 * kit build their own, and some call AuditFile or AuditJson directly. Expected digests are
 * computed from the contents rather than written out, so a changed content needs no new constant.
 */
#include "verifier/audit_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common/platform/sha256.h"
#include "tests/support/captured_file.h"
#include "tests/support/memory_file_system.h"
#include "verifier/audit_report.h"
#include "verifier/file_audit.h"
#include "verifier/stored_digests.h"

namespace qv {
namespace {

using testing::CapturedFile;
using testing::FileOp;
using testing::MemoryFileSystem;

// Takes a new hash object each time, so the expected values do not depend on the state of the one
// under test.
std::string Sha256Of(const std::string& bytes) {
  const auto sha = NewSha256();
  sha->Update(bytes);
  return HexDigest(sha->Finish());
}

// The real hash, with a hook run before the first piece it takes: the file changes while
// the audit reads it.
class HookedSha256 : public Sha256 {
 public:
  explicit HookedSha256(std::function<void()> hook) : hook_(std::move(hook)) {}
  void Update(std::span<const char> bytes) override {
    // The exchange empties hook_ before the hook runs, so it fires once; later pieces, and later
    // files hashed with the same object, go straight to the real hash.
    if (hook_) std::exchange(hook_, nullptr)();
    real_->Update(bytes);
  }
  Sha256Digest Finish() override { return real_->Finish(); }

 private:
  std::function<void()> hook_;
  std::unique_ptr<Sha256> real_ = NewSha256();
};

// A kit of one file per status, with a manifest and digest table of its own.
class AuditRunTest : public ::testing::Test {
 protected:
  AuditRunTest() {
    files.Put("good.bas", "good");
    files.Put("LENGTH.BAS", "length");  // matched without regard to case
    files.Put("bylength.txt", "any");
    // Seven bytes where the manifest gives 6, so the length alone settles it.
    files.Put("wrong.bas", "wrong!!");
    // As long as the "content" whose digest is stored, 7 bytes, and different in one letter, so
    // only the digest can tell them apart.
    files.Put("content.bas", "Content");
    files.PutNonRegular("dir.bas");
    files.Put("locked.bas", "locked");
    // Only reading fails: the file can still be found and has the right length, so the audit gets
    // as far as its content.
    files.Fail(FileOp::kRead, "locked.bas", ErrorCode::kPermissionDenied);
  }

  // gone.bas is listed here but never put into the file system, which makes it the missing file.
  static constexpr std::string_view kManifest =
      " good.bas ,         4\n"
      " length.bas ,       6\n"
      " bylength.txt,      3\n"
      " gone.bas ,         9\n"
      " wrong.bas ,        6\n"
      " content.bas ,      7\n"
      " dir.bas ,          1\n"
      " locked.bas ,       6\n"
      " end ,              0\n";

  // One line per file entry in the order of kManifest, as digests are looked up by position; the
  // end entry has none. An empty optional stands for a file without a stored digest, here
  // bylength.txt and dir.bas. Adding a manifest line means adding a digest at the same place.
  std::string Digests() const {
    std::string table;
    for (const auto& digest :
         {std::optional(Sha256Of("good")), std::optional(Sha256Of("length")),
          std::optional<std::string>(), std::optional(Sha256Of("gone")),
          std::optional(Sha256Of("wrong!")), std::optional(Sha256Of("content")),
          std::optional<std::string>(), std::optional(Sha256Of("locked"))}) {
      table += DigestLine(digest) + "\n";
    }
    return table;
  }

  // Each call walks a manifest of its own from the first entry, but `out` and `err` belong to the
  // fixture, so a second call in one test would write to the same captures.
  int Audit(AuditFormat format, Sha256& sha) {
    AuditPlatform platform{files, sha, out.get(), err.get()};
    DistributionManifest manifest(kManifest);
    return RunAudit(platform, manifest, format, Digests());
  }

  MemoryFileSystem files;
  CapturedFile out, err;
};

TEST_F(AuditRunTest, EveryFileGetsItsStatusInManifestOrderAndNothingIsChanged) {
  const auto sha = NewSha256();
  EXPECT_EQ(Audit(AuditFormat::kText, *sha), 1);
  EXPECT_EQ(out.Text(),
            "good.bas: ok\n"
            "length.bas: ok\n"
            "bylength.txt: ok (by length alone)\n"
            "gone.bas: missing: expected a file of 9 bytes, found none\n"
            "wrong.bas: wrong length: expected 6 bytes, found 7 bytes\n"
            "content.bas: different content: expected sha256 " +
                Sha256Of("content") + ", found " + Sha256Of("Content") +
                "\n"
                "dir.bas: not a regular file: expected a file of 1 byte, found a directory, link "
                "or device\n"
                "locked.bas: unreadable: expected a file of 6 bytes, found one that cannot be read "
                "(70 Permission denied: injected: read locked.bas)\n");
  EXPECT_EQ(err.Text(), "");
  // The log of file operations shows that nothing was written, renamed or deleted: only looks,
  // opens, reads and length queries may appear.
  for (const std::string& op : files.log()) {
    SCOPED_TRACE(op);
    EXPECT_TRUE(op.starts_with("stat ") || op.starts_with("open ") || op.starts_with("read ") ||
                op.starts_with("length "));
  }
  // The seven entries the constructor made; gone.bas must not have come into being by being looked
  // for.
  EXPECT_EQ(files.Names().size(), 7u);
  EXPECT_EQ(files.Get("good.bas").bytes, "good");
}

TEST_F(AuditRunTest, TheJsonDocumentHasEveryFieldAndNullWhereNoValueExists) {
  const auto sha = NewSha256();
  EXPECT_EQ(Audit(AuditFormat::kJson, *sha), 1);
  const std::string json = out.Text();
  EXPECT_TRUE(
      json.starts_with("{\"sound\": false, \"files\": [\n  {\"name\": \"good.bas\", "
                       "\"status\": \"ok\", \"expected_length\": 4, \"length\": 4, "
                       "\"expected_sha256\": \"" +
                       Sha256Of("good") + "\", \"sha256\": \"" + Sha256Of("good") + "\"},"))
      << json;
  // Entries are searched for one by one, so a failure names the one that is off. bylength.txt has
  // a found digest though none is stored, while wrong.bas has null there, as a file of the wrong
  // length is not hashed.
  for (const std::string& entry : {
           std::string("{\"name\": \"bylength.txt\", \"status\": \"ok\", \"expected_length\": 3, "
                       "\"length\": 3, \"expected_sha256\": null, \"sha256\": \"") +
               Sha256Of("any") + "\"}",
           "{\"name\": \"gone.bas\", \"status\": \"missing\", \"expected_length\": 9, \"length\": "
           "null, \"expected_sha256\": \"" +
               Sha256Of("gone") + "\", \"sha256\": null}",
           "{\"name\": \"wrong.bas\", \"status\": \"wrong length\", \"expected_length\": 6, "
           "\"length\": 7, \"expected_sha256\": \"" +
               Sha256Of("wrong!") + "\", \"sha256\": null}",
           std::string("{\"name\": \"dir.bas\", \"status\": \"not a regular file\", "
                       "\"expected_length\": 1, \"length\": null, \"expected_sha256\": null, "
                       "\"sha256\": null}"),
       }) {
    EXPECT_NE(json.find(entry), std::string::npos) << entry << "\nin\n" << json;
  }
  // The last entry is locked.bas, whose failed read leaves no digest; no comma may follow it.
  EXPECT_TRUE(json.ends_with("\"sha256\": null}\n]}\n")) << json;

  // A sound kit.
  MemoryFileSystem sound;
  sound.Put("a.bas", "a");
  CapturedFile sound_out;
  AuditPlatform platform{sound, *sha, sound_out.get(), err.get()};
  DistributionManifest manifest(" a.bas ,            1\n end ,              0\n");
  // Exit status 0 needs every file to be ok. The hash object is the one the first audit used, so
  // this also relies on it starting afresh.
  EXPECT_EQ(RunAudit(platform, manifest, AuditFormat::kJson, DigestLine(Sha256Of("a")) + "\n"), 0);
  EXPECT_EQ(sound_out.Text(),
            "{\"sound\": true, \"files\": [\n  {\"name\": \"a.bas\", \"status\": "
            "\"ok\", \"expected_length\": 1, \"length\": 1, \"expected_sha256\": "
            "\"" +
                Sha256Of("a") + "\", \"sha256\": \"" + Sha256Of("a") + "\"}\n]}\n");
}

// A name is a JSON string whatever it holds: a quote or a backslash left bare would end the
// string early or escape what follows.
TEST(AuditJsonTest, QuotesBackslashesAndControlCharactersInANameAreEscaped) {
  FileAudit audit;
  // 0x1f is the last byte below the 0x20 limit, so the upper edge of the escaped range is covered
  // too.
  audit.name = "say \"hi\"\\back\\\x01\x1f.bas";
  audit.expected_length = 1;
  EXPECT_EQ(AuditJson({audit}),
            "{\"sound\": true, \"files\": [\n  {\"name\": \"say \\\"hi\\\"\\\\back\\\\\\u0001"
            "\\u001f.bas\", \"status\": \"ok\", \"expected_length\": 1, \"length\": null, "
            "\"expected_sha256\": null, \"sha256\": null}\n]}\n");
}

// Every digit of the stored digest counts, down to the last: a file that differs in any one
// has different content.
TEST_F(AuditRunTest, AStoredDigestThatDiffersInOneHexDigitIsDifferentContent) {
  const std::string real = Sha256Of("a");
  struct Case {
    const char* what;
    std::size_t digit;
  };
  // A hex digest has 64 digits, so 63 is the last one; a comparison that stopped short would miss
  // it.
  for (const Case& c : {Case{"first", 0}, Case{"middle", 31}, Case{"last", 63}}) {
    SCOPED_TRACE(c.what);
    std::string stamped = real;
    // A '0' becomes '1' and any other digit becomes '0', so the result differs from the real
    // digest whatever that holds.
    stamped[c.digit] = stamped[c.digit] == '0' ? '1' : '0';
    MemoryFileSystem kit;
    kit.Put("a.bas", "a");
    CapturedFile kit_out;
    const auto sha = NewSha256();
    AuditPlatform platform{kit, *sha, kit_out.get(), err.get()};
    DistributionManifest manifest(" a.bas ,            1\n end ,              0\n");
    EXPECT_EQ(RunAudit(platform, manifest, AuditFormat::kText, DigestLine(stamped) + "\n"), 1);
    EXPECT_EQ(kit_out.Text(),
              "a.bas: different content: expected sha256 " + stamped + ", found " + real + "\n");
  }
}

// The change is made from inside the hash's first Update, after the audit has found the length to
// be right and begun to read. The status and length must then describe the file as it has become:
// 200000 bytes with "more" added are reported as 200004.
TEST(FileAuditTest, AFileThatChangesWhileItIsReadIsToldAsItIs) {
  struct Case {
    const char* what;
    std::function<void(MemoryFileSystem&)> change;
    AuditStatus status;
    std::optional<std::int64_t> length;
  };
  const std::string bytes(200000, 'b');  // several chunks
  for (const Case& c : {
           Case{"grows", [](MemoryFileSystem& fs) { fs.Mutable("f.bas").bytes += "more"; },
                AuditStatus::kWrongLength, 200004},
           Case{"shrinks", [](MemoryFileSystem& fs) { fs.Mutable("f.bas").bytes.resize(100); },
                AuditStatus::kWrongLength, 100},
           Case{"changes in place",
                [](MemoryFileSystem& fs) { fs.Mutable("f.bas").bytes[150000] = 'x'; },
                AuditStatus::kDifferentContent, 200000},
       }) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    files.Put("f.bas", bytes);
    HookedSha256 sha([&] { c.change(files); });
    // The manifest size matches the file as first put. With any other size the audit would stop at
    // the length, and the hook would never run.
    const FileAudit audit = AuditFile(files, sha, ManifestEntry{"f.bas", 200000}, Sha256Of(bytes));
    EXPECT_EQ(audit.status, c.status);
    EXPECT_EQ(audit.length, c.length);
    // The hash starts afresh for the next file.
    EXPECT_EQ(AuditFile(files, sha,
                        ManifestEntry{"f.bas",
                                      static_cast<std::int32_t>(files.Get("f.bas").bytes.size())},
                        Sha256Of(files.Get("f.bas").bytes))
                  .status,
              AuditStatus::kOk);
  }
}

TEST(FileAuditTest, AFailedLookOrOpenIsUnreadableOrWhatTheNameIsNow) {
  const auto sha = NewSha256();
  MemoryFileSystem files;
  files.Put("a.bas", "a");
  files.Fail(FileOp::kStat, "a.bas", ErrorCode::kPermissionDenied);
  EXPECT_EQ(AuditFile(files, *sha, ManifestEntry{"a.bas", 1}, std::nullopt).status,
            AuditStatus::kUnreadable);
  // Without this the look would go on failing and the open below would never be reached.
  files.ClearFaults();
  files.Fail(FileOp::kOpenInput, "a.bas", ErrorCode::kPermissionDenied);
  const FileAudit refused = AuditFile(files, *sha, ManifestEntry{"a.bas", 1}, std::nullopt);
  EXPECT_EQ(refused.status, AuditStatus::kUnreadable);
  // No length is reported for a file that could not be opened, even though the look before it
  // succeeded.
  EXPECT_EQ(refused.length, std::nullopt);
  EXPECT_EQ(refused.sha256, std::nullopt);
}

TEST(AuditRunOptionsTest, OnlyTheAuditsOptionsAreTaken) {
  using Args = std::vector<std::string_view>;
  struct Case {
    Args args;
    std::optional<AuditFormat> format;
  };
  // Order does not matter, but "--json" needs "--audit" beside it, a repeated option is refused,
  // and spelling and case must match exactly.
  for (const Case& c : {
           Case{{"--audit"}, AuditFormat::kText},
           Case{{"--audit", "--json"}, AuditFormat::kJson},
           Case{{"--json", "--audit"}, AuditFormat::kJson},
           Case{{"--json"}, std::nullopt},
           Case{{"--audit", "--audit"}, std::nullopt},
           Case{{"--audit", "x"}, std::nullopt},
           Case{{"--AUDIT"}, std::nullopt},
           Case{{"-audit"}, std::nullopt},
       }) {
    EXPECT_EQ(AuditFormatOf(c.args), c.format) << (c.args.empty() ? "" : c.args[0]);
  }
}

}  // namespace
}  // namespace qv
