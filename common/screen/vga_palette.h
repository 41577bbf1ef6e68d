#ifndef QV_COMMON_SCREEN_VGA_PALETTE_H_
#define QV_COMMON_SCREEN_VGA_PALETTE_H_

#include <array>

#include "common/screen/rgb.h"

namespace qv {

// The sixteen standard colours that every mode with a colour palette starts with, by
// colour number, each intensity 0 to 63.
inline constexpr std::array<Rgb, 16> kStandardColours{{{0, 0, 0},
                                                       {0, 0, 42},
                                                       {0, 42, 0},
                                                       {0, 42, 42},
                                                       {42, 0, 0},
                                                       {42, 0, 42},
                                                       {42, 21, 0},
                                                       {42, 42, 42},
                                                       {21, 21, 21},
                                                       {21, 21, 63},
                                                       {21, 63, 21},
                                                       {21, 63, 63},
                                                       {63, 21, 21},
                                                       {63, 21, 63},
                                                       {63, 63, 21},
                                                       {63, 63, 63}}};

}  // namespace qv

#endif  // QV_COMMON_SCREEN_VGA_PALETTE_H_
