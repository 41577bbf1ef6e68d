#include "definer/decimal_text.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>

namespace qv {
namespace {

std::string Written(std::int32_t value) {
  std::array<char, kDecimalRoom> text;
  text.fill('#');
  char* end = WriteDecimal(text.data(), value);
  return std::string(text.data(), end);
}

std::string Expected(std::int32_t value) {
  std::array<char, 16> text;
  return std::string(text.data(), std::to_chars(text.data(), text.data() + text.size(), value).ptr);
}

// Every digit count meets the change from one way of writing to the next (below ten, up to
// eight digits, nine and ten) at its powers of ten.
TEST(WriteDecimalTest, EveryLengthAndItsEdges) {
  std::int64_t power = 1;
  for (int digits = 1; digits <= 10; ++digits, power *= 10) {
    for (std::int64_t v : {power - 1, power, power + 1, 2 * power - 1, 5 * power, 9 * power + 7}) {
      for (std::int64_t s : {v, -v}) {
        if (s < std::numeric_limits<std::int32_t>::min() ||
            s > std::numeric_limits<std::int32_t>::max())
          continue;
        const auto value = static_cast<std::int32_t>(s);
        SCOPED_TRACE(value);
        EXPECT_EQ(Written(value), Expected(value));
      }
    }
  }
  EXPECT_EQ(Written(0), "0");
  EXPECT_EQ(Written(std::numeric_limits<std::int32_t>::max()), "2147483647");
  EXPECT_EQ(Written(std::numeric_limits<std::int32_t>::min()), "-2147483648");
  EXPECT_EQ(Written(-8421121), "-8421121");
  EXPECT_EQ(Written(2139160447), "2139160447");
}

// Inner zeros and all digit values, in every group of the word.
TEST(WriteDecimalTest, AgreesWithToCharsOnManyValues) {
  for (std::int32_t v = -200000; v <= 200000; ++v) ASSERT_EQ(Written(v), Expected(v)) << v;
  std::mt19937 random(7);
  std::uniform_int_distribution<std::int32_t> any(std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max());
  for (int i = 0; i < 2000000; ++i) {
    const std::int32_t v = any(random);
    ASSERT_EQ(Written(v), Expected(v)) << v;
  }
}

}  // namespace
}  // namespace qv
