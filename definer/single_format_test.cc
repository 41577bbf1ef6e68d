#include "definer/single_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/reference/reference_record_stages.h"

namespace qv {
namespace {

struct FormatCase {
  float value;
  std::string text;
};

TEST(FormatSingleTest, FormatsCharacterNumbers) {
  const std::vector<FormatCase> cases = {
      // Whole numbers and short fractions.
      {0.0f, "0"},
      {-0.0f, "0"},
      {1.0f, "1"},
      {-3.0f, "-3"},
      {12.0f, "12"},
      {12.5f, "12.5"},
      {99.0f, "99"},
      {99.5f, "99.5"},
      {100.0f, "100"},
      {1200.0f, "1200"},
      {123.456f, "123.456"},
      {12345.67f, "12345.67"},
      {123456.7f, "123456.7"},
      // Below 1: no zero before the point.
      {0.5f, ".5"},
      {0.05f, ".05"},
      {0.1f, ".1"},
      {-0.25f, "-.25"},
      {0.001f, ".001"},
      {1.0f / 3.0f, ".3333333"},
      {2.0f / 3.0f, ".6666667"},
      {1e-7f, ".0000001"},
      // Seven digits before the point is the most the fixed form takes.
      {1234567.0f, "1234567"},
      {1234560.0f, "1234560"},
      {9999999.0f, "9999999"},
      // Halves round up on the exact binary value (half to even would give 1234568 and
      // 4194304).
      {1234567.5f, "1234568"},
      {1234568.5f, "1234569"},
      {4194304.5f, "4194305"},
      {8388607.5f, "8388608"},
      // Exponent form.
      {12345678.0f, "1.234568E+07"},
      {-12345678.0f, "-1.234568E+07"},
      {10000000.0f, "1E+07"},
      {16777216.0f, "1.677722E+07"},
      {2.5e8f, "2.5E+08"},
      {0.01234567f, "1.234567E-02"},
      {1.2e-7f, "1.2E-07"},
      {-1.5e-8f, "-1.5E-08"},
      {std::numeric_limits<float>::max(), "3.402823E+38"},
      {std::numeric_limits<float>::min(), "1.175494E-38"},
      {std::numeric_limits<float>::denorm_min(), "1.401298E-45"},
      // The float just below a power of ten rounds up into it.
      {1e-4f, ".0001"},
      {1e-8f, "1E-08"},
      {1e38f, "1E+38"},
      // Never read from a file, but defined.
      {std::numeric_limits<float>::infinity(), "Inf"},
      {-std::numeric_limits<float>::infinity(), "-Inf"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = FormatSingle(c.value);
    EXPECT_EQ(text, c.text);
    EXPECT_LE(text.size(), kMaxSingleChars);
  }
}

// The digits are worked out without the library's float to_chars (which some systems
// lack); they must be exactly what it gives, and so must the text.
#if defined(__cpp_lib_to_chars)
TEST(FormatSingleTest, DigitsAndTextMatchToCharsOnManyValues) {
  std::vector<float> values = {std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::denorm_min(), 1e7f, 9999999.5f};
  // Every power of ten in the range and the floats beside it, where the first digit's
  // place is easiest to get wrong.
  for (int p = -45; p <= 38; ++p) {
    const float near = std::strtof(("1e" + std::to_string(p)).c_str(), nullptr);
    for (float v : {near, std::nextafter(near, 0.0f),
                    std::nextafter(near, std::numeric_limits<float>::infinity())}) {
      if (v > 0 && std::isfinite(v)) values.push_back(v);
    }
  }
  std::mt19937 random(1234);
  for (int i = 0; i < 200000; ++i) {
    const float v = std::bit_cast<float>(static_cast<std::uint32_t>(random()) & 0x7FFFFFFFu);
    if (v > 0 && std::isfinite(v)) values.push_back(v);
  }
  for (float v : values) {
    char exact[160];
    const auto end =
        std::to_chars(exact, exact + sizeof exact, v, std::chars_format::scientific, 120).ptr;
    const std::string chars(exact, end);
    const std::string digits = chars.substr(0, 1) + chars.substr(2, 7);
    const int power = std::stoi(chars.substr(chars.find('e') + 1));
    const LeadingDigits leading = FirstEightDigits(v);
    ASSERT_EQ(std::to_string(leading.digits), digits) << chars;
    ASSERT_EQ(leading.power, power) << chars;
    ASSERT_EQ(FormatSingle(v), reference::FormatSingle(v)) << chars;
    ASSERT_EQ(FormatSingle(-v), reference::FormatSingle(-v)) << chars;
  }
}
#endif

}  // namespace
}  // namespace qv
