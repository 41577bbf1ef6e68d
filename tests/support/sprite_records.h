#ifndef QV_TESTS_SUPPORT_SPRITE_RECORDS_H_
#define QV_TESTS_SUPPORT_SPRITE_RECORDS_H_

#include <string>

namespace qv::testing {

// The 13 value lines of a small cell captured in 16 colours, written out as the sprite
// definition file holds them.

inline std::string ZeroValueLines(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += "0,0,0,0,0,0,0,0,0,0,0,0,0\r\n";
  return lines;
}

// No pixel set: width 17, height 13 in the first value, then zeros.
inline const std::string kBlankSmallCellLines =
    "851985,0,0,0,0,0,0,0,0,0,0,0,0\r\n" + ZeroValueLines(12);

// Twelve rows of sixteen "F"s: pixel rows 1 to 12 hold 7F FF 80 in each plane.
inline const std::string kSixteenFSmallCellLines =
    "851985,0,0,0,2139160447,-8421121,-2130739328,2139160447,-8421121,-2130739328,2139160447,"
    "-8421121,-2130739328\r\n"
    "2139160447,-8421121,-2130739328,2139160447,-8421121,-2130739328,2139160447,-8421121,"
    "-2130739328,2139160447,-8421121,-2130739328,2139160447\r\n"
    "-8421121,-2130739328,2139160447,-8421121,-2130739328,2139160447,-8421121,-2130739328,"
    "2139160447,-8421121,-2130739328,2139160447,-8421121\r\n"
    "-2130739328,0,0,0,0,0,0,0,0,0,0,0,0\r\n" +
    ZeroValueLines(9);

}  // namespace qv::testing

#endif  // QV_TESTS_SUPPORT_SPRITE_RECORDS_H_
