// The PNG writer of the Windows build gives back its pixels exactly.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/platform/png_file.h"
#include "tests/support/stb_png_reader.h"
#include "tests/support/temp_directory.h"

namespace qv {
namespace {

TEST(StbPngTest, DecodesToTheSamePixels) {
  testing::TempDir dir;
  const int width = 37, height = 5;  // rows of an odd length
  std::vector<std::uint8_t> rgb(width * height * 3);
  // The cast keeps the low eight bits, and neighbouring samples differ: i = 36 gives 252 + 12 =
  // 264, stored as 8.
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7 + i / 3);
  ASSERT_TRUE(std::holds_alternative<std::monostate>(WritePng(dir / "p.png", rgb, width, height)));
  const testing::Picture picture = testing::ReadPngPicture(dir / "p.png");
  EXPECT_EQ(picture.width, width);
  EXPECT_EQ(picture.height, height);
  EXPECT_EQ(picture.channels, 3);
  // The four-iterator form also fails when the lengths differ.
  EXPECT_TRUE(std::equal(rgb.begin(), rgb.end(), picture.rgb.begin(), picture.rgb.end()));
}

TEST(StbPngTest, FileThatCannotBeMadeGivesTheCause) {
  testing::TempDir dir;
  // Three bytes make a whole 1 x 1 picture, so the missing directory is what stops it. The words
  // of the cause are the system's, so the test asks just that there are some.
  const auto written = WritePng(dir / "no-such-dir/p.png", std::vector<std::uint8_t>(3), 1, 1);
  ASSERT_TRUE(std::holds_alternative<std::string>(written));
  EXPECT_FALSE(std::get<std::string>(written).empty());
}

}  // namespace
}  // namespace qv
