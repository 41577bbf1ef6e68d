#ifndef QV_TESTS_SUPPORT_TEST_PNG_H_
#define QV_TESTS_SUPPORT_TEST_PNG_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qv::testing {

// A PNG picture as a test makes it, of any kind the format has: its samples, row by row,
// `Channels()` to a pixel (1 grey or palette index, 2 grey and alpha, 3 RGB, 4 RGBA), each
// within the bit depth.
struct TestPicture {
  int width = 0, height = 0;
  int colour_type = 6;  // as the PNG header holds it: 0 grey, 2 RGB, 3 palette, 4, 6 with alpha
  int bit_depth = 8;
  bool interlaced = false;
  std::vector<std::uint16_t> samples;
  std::vector<std::uint8_t> palette;       // red, green, blue of each entry (PLTE)
  std::vector<std::uint8_t> transparency;  // the tRNS chunk's bytes, when there is one
  std::string beyond;  // image data after the rows, as a faulty encoder leaves them
  // Further chunks, type and data, written after the header as they stand.
  std::vector<std::pair<std::string, std::string>> chunks;

  int Channels() const;
};

// The PNG file of `picture`, its pixels in stored deflate blocks: a PNG encoder of its own,
// so that a test writes the same bytes on every platform with no library.
std::string EncodePng(const TestPicture& picture);

}  // namespace qv::testing

#endif  // QV_TESTS_SUPPORT_TEST_PNG_H_
