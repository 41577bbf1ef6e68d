// The whole verification run on an in-memory kit whose files are right, wrong, missing or
// odd as the input says, with a failing file operation or attribute command, and what must
// hold after it: "V" only for a kit whose every file is there with its length, and then
// always when nothing failed; "n" for any other kit whose marker could be written; every
// file read-only after "V" (when the attribute command could start), and none from the
// first at fault on otherwise; no file but the
// marker changed or made; no command but the two attribute commands on the manifest's names.
//
// Input: one byte for each file of the manifest, in its order, then 4 control bytes.
//   file byte  bits 0-2: 0-3 there with its length, 4 one byte longer, 5 absent, 6 not a
//              regular file, 7 there with its length and read-only; bit 3: named in
//              capitals.
//   control 0  the marker's status byte before the run.
//   control 1  bits 0-2: 1 to 7, a failing file operation (kFaults[n - 1]) on the file of
//              control 2; bit 3: the attribute command cannot be started for that file.
//   control 2  which file (modulo the manifest's length).
//   control 3  how many calls the failing operation lets pass first.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/marker_file.h"
#include "common/runtime/ascii_case.h"
#include "common/screen/console.h"
#include "common/screen/display.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/upper_ascii.h"
#include "tests/support/capturing_sink.h"
#include "tests/support/counting_keyboard.h"
#include "tests/support/memory_attrib_command.h"
#include "tests/support/memory_file_system.h"
#include "verifier/distribution_manifest.h"
#include "verifier/verification_run.h"

namespace qv::fuzzing {
namespace {

using testing::FileOp;
using testing::MemoryFileSystem;

constexpr std::size_t kControlBytes = 4;

const FileOp kFaults[] = {FileOp::kOpenInput,  FileOp::kLength, FileOp::kStat,
                          FileOp::kOpenRandom, FileOp::kLinks,  FileOp::kWriteAt,
                          FileOp::kReadAt,     FileOp::kClose};

std::vector<ManifestEntry> ShippedEntries() {
  DistributionManifest manifest;
  std::vector<ManifestEntry> entries;
  for (auto e = manifest.Next(); e.name != kEndEntryName; e = manifest.Next()) entries.push_back(e);
  return entries;
}

bool ScreenSays(const testing::CapturingSink& sink, std::string_view text) {
  for (const std::string& row : sink.rows) {
    if (row.find(text) != std::string::npos) return true;
  }
  return false;
}

void RunAndCheck(const std::uint8_t* data, std::size_t size) {
  static const std::vector<ManifestEntry> entries = ShippedEntries();
  if (size < entries.size() + kControlBytes) return;
  const std::uint8_t* control = data + entries.size();

  MemoryFileSystem files;
  testing::MemoryAttribCommand commands(files);
  bool kit_sound = true;
  std::vector<std::string> stored_names;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ManifestEntry& e = entries[i];
    const int kind = data[i] & 7;
    const std::string name = data[i] & 8 ? UpperAscii(e.name) : e.name;
    stored_names.push_back(name);
    std::string bytes(static_cast<std::size_t>(e.size), 'k');
    if (e.name == kMarkerName) bytes[kStatusOffset] = static_cast<char>(control[0]);
    if (kind == 4) bytes += 'k';
    if (kind == 5) continue;
    if (kind == 6) {
      files.PutNonRegular(name);
    } else {
      files.Put(name, std::move(bytes), kind == 7);
    }
    kit_sound = kit_sound && kind != 4 && kind != 6;
  }
  kit_sound = kit_sound && files.Names().size() == entries.size();
  const std::string& target = stored_names[control[2] % entries.size()];
  const unsigned fault = control[1] & 7;
  if (fault >= 1) files.Fail(kFaults[fault - 1], target, ErrorCode::kDeviceIoError, control[3]);
  const bool attrib_fails = control[1] & 8;
  if (attrib_fails) {
    commands.FailToStart("attrib +r " + target, ErrorCode::kFileNotFound);
  }
  const bool anything_fails = fault >= 1 || attrib_fails;
  const std::set<std::string> before_names = [&] {
    auto names = files.Names();
    return std::set<std::string>(names.begin(), names.end());
  }();
  std::vector<std::string> before_bytes;
  for (const std::string& name : stored_names) {
    before_bytes.push_back(files.Has(name) && files.Get(name).regular ? files.Get(name).bytes : "");
  }

  Display display(ScreenMode::kText);
  testing::CapturingSink sink;
  testing::CountingKeyboard keyboard;
  std::FILE* null = std::fopen("/dev/null", "w");
  int status;
  {
    Console console(display, sink, keyboard);
    VerifierPlatform platform{files, commands, console, null, null};
    DistributionManifest manifest;
    status = RunVerification(platform, manifest);
  }
  std::fclose(null);

  QV_FUZZ_CHECK(status == 0, "the run ends with status 0");
  QV_FUZZ_CHECK(keyboard.waits == 1, "one key wait");
  for (const std::string& name : files.Names()) {
    QV_FUZZ_CHECK(before_names.count(name) || name == kMarkerName, "no other name appears", name);
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].name == kMarkerName || !files.Has(stored_names[i]) ||
        !files.Get(stored_names[i]).regular) {
      continue;
    }
    QV_FUZZ_CHECK(files.Get(stored_names[i]).bytes == before_bytes[i],
                  "the kit's files are not changed", stored_names[i]);
  }
  for (const std::string& line : commands.lines()) {
    bool known = line == "attrib -r " + std::string(kMarkerName);
    for (const ManifestEntry& e : entries) known = known || line == "attrib +r " + e.name;
    QV_FUZZ_CHECK(known, "only the attribute commands on the manifest's names", line);
  }

  const std::string marker_name(kMarkerName);
  const bool has_status = files.Has(marker_name) && files.Get(marker_name).regular &&
                          files.Get(marker_name).bytes.size() > kStatusOffset;
  const char status_byte = has_status ? files.Get(marker_name).bytes[kStatusOffset] : '\0';
  const bool verified = has_status && status_byte == kVerified;
  // A marker write that fails leaves the marker as it was, an old "V" included.
  const bool marker_fault = fault >= 1 && LowerAscii(target) == kMarkerName;
  const bool screen_ok = ScreenSays(sink, "FILES OK.   VERIFICATION COMPLETE");
  QV_FUZZ_CHECK(!screen_ok || kit_sound, "\"FILES OK\" only for a sound kit");
  QV_FUZZ_CHECK(!verified || kit_sound || (marker_fault && control[0] == kVerified),
                "\"V\" only for a sound kit");
  QV_FUZZ_CHECK(screen_ok == verified || marker_fault,
                "the status is \"V\" exactly when the screen says \"FILES OK\"");
  if (!anything_fails) {
    QV_FUZZ_CHECK(verified == kit_sound, "a sound kit is verified when nothing fails");
    QV_FUZZ_CHECK(verified || (has_status && status_byte == kFailed) ||
                      (files.Has(marker_name) && !files.Get(marker_name).regular),
                  "any other kit gets \"n\" where the marker can take it");
  }
  if (screen_ok && !attrib_fails) {
    // (An attribute command that cannot be started for the last file leaves it writable in
    // a run that succeeds: such a failure is passed over.)
    for (std::size_t i = 0; i < entries.size(); ++i) {
      QV_FUZZ_CHECK(entries[i].name == kMarkerName || files.Get(stored_names[i]).read_only,
                    "a verified kit's files are read-only", stored_names[i]);
    }
  } else if (!screen_ok) {
    // The walk stops at the first file at fault: none from there on is made read-only.
    bool past_fault = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const int kind = data[i] & 7;
      past_fault = past_fault || kind == 4 || kind == 5 || kind == 6;
      if (!past_fault || kind == 7 || entries[i].name == kMarkerName) continue;
      QV_FUZZ_CHECK(!files.Has(stored_names[i]) || !files.Get(stored_names[i]).read_only,
                    "no file from the first at fault on is made read-only", stored_names[i]);
    }
  }
}

}  // namespace
}  // namespace qv::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::fuzzing::RunAndCheck(data, size);
  return 0;
}
