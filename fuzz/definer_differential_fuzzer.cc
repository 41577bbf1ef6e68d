// The definer's fast paths against its straightforward reference (tests/reference): the
// items as the run reads them, in reads of several sizes, and a whole run on an in-memory
// kit, which must agree byte for byte.
//
// Input: 1 control byte, bits 0-1 the display mode (3, 11, 12, 13), then qvchrdef.tmp.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/screen/display.h"
#include "fuzz/fuzz_check.h"
#include "tests/reference/definer_differential.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qv;
  constexpr ScreenMode kModes[] = {ScreenMode::kText, ScreenMode::kTwoColour,
                                   ScreenMode::kSixteenColour, ScreenMode::kTwoFiftySix};
  if (size < 1) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string difference = testing::CompareDefinerPaths(input, kModes[data[0] & 3]);
  QV_FUZZ_CHECK(difference.empty(), "the program's paths agree with the reference", difference);
  return 0;
}
