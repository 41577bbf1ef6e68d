// The whole definer run on an in-memory kit, and what must hold after it whatever the
// character definition file holds and whatever the kit looks like: the ending's screen and
// diagnostic, the files it leaves (a well-formed qvsprdef.tmp after a normal end, none after
// the error screen, never a temporary file of its own, the marker and qvchrdef.tmp
// untouched).
//
// Input: 4 control bytes, then qvchrdef.tmp.
//   byte 0  bits 0-1: the display mode (3, 11, 12, 13); bits 2-4: the marker (0-4 status
//           "V", 5 status "v", 6 absent, 7 too short to hold the status byte); bit 5: the
//           leftover files' names in capitals; bit 6: qvchrdef.tmp named in capitals;
//           bit 7: the marker read-only.
//   byte 1  bit 0: an old qvsprdef.tmp; bit 1: a temporary file of a killed run;
//           bit 2: a disk that holds only byte 2 x 64 bytes more than the kit; bit 3: no
//           qvchrdef.tmp; bits 4-6: 1 to 6, a failing file operation (kFaults[n - 1]),
//           after byte 3 successful calls.
//   byte 2  the disk's room, see byte 1.
//   byte 3  how many calls the failing operation lets pass first.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/marker_file.h"
#include "common/platform/replacement_file.h"
#include "common/runtime/ascii_case.h"
#include "common/screen/console.h"
#include "common/screen/display.h"
#include "definer/definer_run.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/sprite_file_check.h"
#include "fuzz/upper_ascii.h"
#include "tests/support/capturing_sink.h"
#include "tests/support/counting_keyboard.h"
#include "tests/support/definer_screens.h"
#include "tests/support/memory_file_system.h"

namespace qv::fuzzing {
namespace {

using testing::FileOp;
using testing::MemoryFileSystem;

constexpr std::size_t kControlBytes = 4;

constexpr ScreenMode kModes[] = {ScreenMode::kText, ScreenMode::kTwoColour,
                                 ScreenMode::kSixteenColour, ScreenMode::kTwoFiftySix};

// Failures the system may report at any moment of a run without refusing the deletion that
// the error screen does; a refused deletion is the one case in which a sprite file may stay.
struct Fault {
  FileOp op;
  std::string_view name;
  ErrorCode code;
};
const Fault kFaults[] = {
    {FileOp::kOpenInput, kCharacterFileName, ErrorCode::kPermissionDenied},
    {FileOp::kRead, kCharacterFileName, ErrorCode::kDeviceIoError},
    {FileOp::kCreate, kSpriteFileName, ErrorCode::kPathFileAccessError},
    {FileOp::kWrite, kSpriteFileName, ErrorCode::kDiskFull},
    {FileOp::kClose, kSpriteFileName, ErrorCode::kDiskFull},
    {FileOp::kRename, kSpriteFileName, ErrorCode::kPermissionDenied},
};

constexpr std::string_view kKilledRunsTemporary = "qvsprdef.tmp.0123abcd.new";

using Entries = std::map<std::string, MemoryFileSystem::Entry>;

Entries Snapshot(const MemoryFileSystem& files) {
  Entries entries;
  for (const std::string& name : files.Names()) entries[name] = files.Get(name);
  return entries;
}

bool Same(const MemoryFileSystem::Entry& a, const MemoryFileSystem::Entry& b) {
  return a.bytes == b.bytes && a.read_only == b.read_only && a.regular == b.regular;
}

bool Same(const Entries& a, const Entries& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [name, entry] : a) {
    auto it = b.find(name);
    if (it == b.end() || !Same(entry, it->second)) return false;
  }
  return true;
}

// The text written to a FILE* during one run.
class Diagnostics {
 public:
  Diagnostics() : file_(open_memstream(&text_, &size_)) {
    if (!file_) std::abort();
  }
  ~Diagnostics() {
    if (file_) std::fclose(file_);
    std::free(text_);
  }
  Diagnostics(const Diagnostics&) = delete;
  Diagnostics& operator=(const Diagnostics&) = delete;

  std::FILE* get() { return file_; }
  std::string Text() {
    std::fflush(file_);
    return std::string(text_, size_);
  }

 private:
  char* text_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

enum class End { kNormal, kRefusal, kErrorScreen };

End EndOf(const testing::CapturingSink& sink, const testing::CountingKeyboard& keyboard) {
  if (keyboard.waits == 0) {
    QV_FUZZ_CHECK(sink.key_waits == 0, "the console saw no key wait");
    return End::kNormal;
  }
  QV_FUZZ_CHECK(keyboard.waits == 1 && sink.key_waits == 1, "one key wait at most");
  QV_FUZZ_CHECK(!sink.rows.empty(), "the screen was read at the key wait");
  if (sink.rows[0] == testing::kDefinerErrorScreen[0]) {
    for (std::size_t i = 0; i < testing::kDefinerErrorScreen.size(); ++i) {
      QV_FUZZ_CHECK(sink.Row(static_cast<int>(i) + 1) == testing::kDefinerErrorScreen[i],
                    "the error screen's text", sink.Row(static_cast<int>(i) + 1));
    }
    return End::kErrorScreen;
  }
  QV_FUZZ_CHECK(sink.Row(1) == "Please run program QVVERIFY.EXE" &&
                    sink.Row(2) == "to verify files recieved" &&
                    sink.Row(3) == "before running Quorva programs.",
                "a key wait shows the error screen or the gate's refusal", sink.Row(1));
  return End::kRefusal;
}

}  // namespace
}  // namespace qv::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qv;
  using namespace qv::fuzzing;
  if (size < kControlBytes) return 0;
  const std::uint8_t layout = data[0], extras = data[1], room = data[2], after = data[3];
  const std::string_view chr(reinterpret_cast<const char*>(data) + kControlBytes,
                             size - kControlBytes);

  const ScreenMode mode = kModes[layout & 3];
  const int marker_kind = (layout >> 2) & 7;
  const bool upper_leftovers = layout & 0x20;
  const bool upper_chr = layout & 0x40;

  MemoryFileSystem files;
  const std::string marker_name(kMarkerName);
  if (marker_kind != 6) {
    std::string marker(marker_kind == 7 ? kStatusOffset : kMarkerLength, '.');
    if (marker_kind <= 5) marker[kStatusOffset] = marker_kind == 5 ? 'v' : kVerified;
    files.Put(marker_name, std::move(marker), layout & 0x80);
  }
  const std::string chr_name =
      upper_chr ? UpperAscii(kCharacterFileName) : std::string(kCharacterFileName);
  if (!(extras & 8)) files.Put(chr_name, std::string(chr));
  if (extras & 1)
    files.Put(upper_leftovers ? UpperAscii(kSpriteFileName) : std::string(kSpriteFileName),
              "1\r\nold\r\n99\r\n");
  if (extras & 2)
    files.Put(
        upper_leftovers ? UpperAscii(kKilledRunsTemporary) : std::string(kKilledRunsTemporary),
        "1\r\npart");
  if (extras & 4) {
    std::size_t used = 0;
    for (const std::string& name : files.Names()) used += files.Get(name).bytes.size();
    files.SetCapacity(used + std::size_t{room} * 64);
  }
  if (const unsigned fault = (extras >> 4) & 7; fault >= 1 && fault <= std::size(kFaults)) {
    const Fault& f = kFaults[fault - 1];
    files.Fail(f.op, std::string(f.name), f.code, after);
  }
  const Entries before = Snapshot(files);

  Display display(mode);
  testing::CapturingSink sink;
  testing::CountingKeyboard keyboard;
  Diagnostics diagnostics;
  int status;
  {
    Console console(display, sink, keyboard);
    DefinerPlatform platform{files, console, diagnostics.get()};
    status = RunDefiner(platform);
  }
  QV_FUZZ_CHECK(status == 0, "the run ends with status 0");
  const End end = EndOf(sink, keyboard);
  const Entries after_run = Snapshot(files);
  const std::string diagnostic = diagnostics.Text();

  // The definer never changes the marker or the character definition file.
  for (const std::string& name : {marker_name, chr_name}) {
    auto was = before.find(name);
    auto is = after_run.find(name);
    QV_FUZZ_CHECK((was == before.end()) == (is == after_run.end()) &&
                      (was == before.end() || Same(was->second, is->second)),
                  "the marker and qvchrdef.tmp are unchanged", name);
  }
  // No temporary file of this run stays; a killed run's goes once this run makes its own.
  // A create that failed made no file of the run's own, and so removed nothing either.
  const bool created = files.replacements_made() > 0;
  for (const auto& [name, entry] : after_run) {
    if (!IsTemporaryNameOf(name, kSpriteFileName)) continue;
    QV_FUZZ_CHECK(before.count(name) && !created, "no temporary file remains", name);
  }
  // No name appears but the sprite file's.
  for (const auto& [name, entry] : after_run) {
    QV_FUZZ_CHECK(before.count(name) || name == kSpriteFileName, "no other name appears", name);
  }

  const bool verified = marker_kind <= 4;
  switch (end) {
    case End::kRefusal:
      QV_FUZZ_CHECK(marker_kind == 5 || marker_kind == 7,
                    "the gate refuses only a status not \"V\"");
      QV_FUZZ_CHECK(Same(before, after_run), "the gate's refusal touches no file");
      QV_FUZZ_CHECK(diagnostic.empty(), "nothing on standard error after the refusal", diagnostic);
      break;
    case End::kNormal: {
      QV_FUZZ_CHECK(verified, "a normal end only after status \"V\"");
      QV_FUZZ_CHECK(files.Has(std::string(kSpriteFileName)), "a normal end leaves qvsprdef.tmp");
      const std::string_view sprites = files.Get(std::string(kSpriteFileName)).bytes;
      CheckSpriteFile(sprites, GeometryOf(mode));
      QV_FUZZ_CHECK(diagnostic.empty(), "nothing on standard error after a normal end", diagnostic);
      break;
    }
    case End::kErrorScreen:
      QV_FUZZ_CHECK(!files.Has(std::string(kSpriteFileName)),
                    "no qvsprdef.tmp after the error screen");
      QV_FUZZ_CHECK(diagnostic.rfind("qvdefine: ", 0) == 0 && diagnostic.back() == '\n' &&
                        diagnostic.find('\n') == diagnostic.size() - 1,
                    "the error screen is followed by one line on standard error", diagnostic);
      break;
  }
  if (marker_kind == 6) QV_FUZZ_CHECK(end == End::kErrorScreen, "no marker: the error screen");
  return 0;
}
