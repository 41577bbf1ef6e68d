#include "common/marker_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tests/support/memory_attrib_command.h"
#include "tests/support/memory_file_system.h"

namespace qv {
namespace {

using testing::FileOp;
using testing::MemoryAttribCommand;
using testing::MemoryFileSystem;

// What the marker write did, as the verifier's report tells it, and what it left.
TEST(MarkerWriteTest, OutcomeAndWhatIsLeft) {
  // 1344 + 1 + 4799 = 6144 bytes, the full marker length, with "?" exactly at the status offset.
  // The different fill on each side shows up a write at a wrong position.
  const std::string shipped = std::string(1344, 'x') + "?" + std::string(4799, 'y');
  struct Case {
    const char* what;
    bool present;
    std::size_t capacity;  // 0: no limit
    bool delete_refused;
    bool written, created, removed;
    const char* failure;              // "" for none
    std::optional<std::string> left;  // the marker's bytes afterwards, if there is one
  };
  // A marker that was absent ends up 1345 bytes long: zeros up to the offset, then the status byte
  // as the last one.
  const std::string created = std::string(1344, '\0') + "n";
  const std::string shipped_n = std::string(1344, 'x') + "n" + std::string(4799, 'y');
  const Case cases[] = {
      {"present", true, 0, false, true, false, false, "", shipped_n},
      {"absent", false, 0, false, true, true, false, "", created},
      {"absent, disk full", false, 1000, false, false, true, true, "61 Disk full: qvcon.qv_",
       std::nullopt},
      {"absent, disk full, deletion refused", false, 1000, true, false, true, false,
       "61 Disk full: qvcon.qv_", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    MemoryAttribCommand commands(files);
    if (c.present) files.Put("qvcon.qv_", shipped, /*read_only=*/true);
    // The limit of 1000 bytes lies below the 1345 that a new marker needs, so creating the empty
    // file succeeds and storing the byte fails.
    if (c.capacity) files.SetCapacity(c.capacity);
    if (c.delete_refused) files.Fail(FileOp::kDelete, "qvcon.qv_", ErrorCode::kPermissionDenied);
    int passed_over = 0;
    ResumeNextTrap trap([&](const RunTimeError&) { ++passed_over; });
    const MarkerWriteOutcome outcome = WriteMarker(files, commands, kFailed, trap);
    EXPECT_EQ(outcome.written, c.written);
    EXPECT_EQ(outcome.created, c.created);
    EXPECT_EQ(outcome.removed, c.removed);
    EXPECT_EQ(outcome.failure ? std::string(outcome.failure->what()) : "", c.failure);
    // A failed write adds one trapped error, as the close after it still succeeds; a refused
    // deletion adds a second. The last case therefore expects 2.
    EXPECT_EQ(passed_over, (c.written ? 0 : 1) + (c.delete_refused ? 1 : 0));
    ASSERT_EQ(files.Has("qvcon.qv_"), c.left.has_value());
    if (c.left) {
      EXPECT_EQ(files.Get("qvcon.qv_").bytes, *c.left);
    }
    // The marker starts read-only in the "present" case, so this shows that the attribute command
    // ran before the open.
    EXPECT_FALSE(c.present && files.Get("qvcon.qv_").read_only);
  }
}

// A directory in which the marker gains a second name once it has been looked at by name,
// as when someone links it to a file outside the kit between the look and the open.
class LinkedOnOpen : public MemoryFileSystem {
 public:
  std::unique_ptr<RandomFile> OpenRandom(std::string_view name, bool create) override {
    if (Has(std::string(name))) Mutable(std::string(name)).links = 2;
    return MemoryFileSystem::OpenRandom(name, create);
  }
};

// A marker that is a hard link may be a file outside the kit: it is neither made writable
// nor written, and the outcome says why, also when the link came after the look by name;
// nor is one whose names cannot be told.
TEST(MarkerWriteTest, MarkerWithOtherNamesIsNotWritten) {
  const std::string shipped = std::string(1344, 'x') + "?" + std::string(4799, 'y');
  const std::string linked =
      "70 Permission denied: qvcon.qv_ has 2 names (a hard link), so it is not written";
  struct Case {
    const char* what;
    bool linked_before, linked_at_open, names_unknown;
    ErrorCode failure;
    const char* text;  // "" when only the number is checked
  };
  const Case cases[] = {
      {"linked before", true, false, false, ErrorCode::kPermissionDenied, linked.c_str()},
      {"linked between the look and the open", false, true, false, ErrorCode::kPermissionDenied,
       linked.c_str()},
      {"names cannot be told", false, false, true, ErrorCode::kDeviceIoError, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinkedOnOpen late;
    MemoryFileSystem plain;
    MemoryFileSystem& files = c.linked_at_open ? late : plain;
    MemoryAttribCommand commands(files);
    // Read-only only where the attribute command leaves it so: a file with one name is made
    // writable, and must still not be written.
    files.Put("qvcon.qv_", shipped, /*read_only=*/c.linked_before);
    if (c.linked_before) files.Mutable("qvcon.qv_").links = 2;
    if (c.names_unknown) files.Fail(FileOp::kLinks, "qvcon.qv_", ErrorCode::kDeviceIoError);
    ResumeNextTrap trap([](const RunTimeError&) {});
    const MarkerWriteOutcome outcome = WriteMarker(files, commands, kVerified, trap);
    EXPECT_FALSE(outcome.written);
    EXPECT_FALSE(outcome.created);
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->code(), c.failure);
    if (*c.text) {
      EXPECT_STREQ(outcome.failure->what(), c.text);
    }
    EXPECT_EQ(files.Get("qvcon.qv_").bytes, shipped);
    EXPECT_EQ(files.Get("qvcon.qv_").read_only, c.linked_before);
  }
}

// A marker that refuses writing keeps its byte: the byte-position open falls back to reading
// only and the write fails, which the trap passes over.
TEST(MarkerWriteTest, MarkerThatRefusesWritingKeepsItsByte) {
  MemoryFileSystem files;
  MemoryAttribCommand commands(files);
  const std::string shipped = std::string(1344, 'x') + "?" + std::string(4799, 'y');
  files.Put("qvcon.qv_", shipped, /*read_only=*/true);
  // The command does not start, so the marker stays read-only. This error goes to the trap alone,
  // which is why the outcome below holds the access error of the write and not kFileNotFound.
  commands.FailToStart("attrib -r qvcon.qv_", ErrorCode::kFileNotFound);
  ResumeNextTrap trap([](const RunTimeError&) {});
  const MarkerWriteOutcome outcome = WriteMarker(files, commands, kVerified, trap);
  EXPECT_FALSE(outcome.written);
  EXPECT_FALSE(outcome.created);
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.failure->code(), ErrorCode::kPathFileAccessError);
  EXPECT_EQ(files.Get("qvcon.qv_").bytes, shipped);
}

TEST(MarkerReadTest, AFailedReadOfTheStatusByteIsHandedOn) {
  MemoryFileSystem files;
  // At 1345 bytes the file does reach the status offset, so the error comes from the read set to
  // fail and not from a short file, which would give a zero byte.
  files.Put("qvcon.qv_", std::string(1344, 'x') + "V");
  files.Fail(FileOp::kReadAt, "qvcon.qv_", ErrorCode::kDeviceIoError);
  try {
    ReadMarker(files);
    ADD_FAILURE() << "no failure";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.code(), ErrorCode::kDeviceIoError);
  }
  EXPECT_EQ(files.Get("qvcon.qv_").bytes, std::string(1344, 'x') + "V");
}

}  // namespace
}  // namespace qv
