#ifndef QV_COMMON_SCREEN_TERMINAL_FRAME_H_
#define QV_COMMON_SCREEN_TERMINAL_FRAME_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/screen/display.h"

namespace qv {

// The pure part of the terminal view: which colours the terminal shows, and the text of a
// frame for a terminal of a given size. No terminal is touched here.

enum class ColourDepth {
  kNone,         // no colour escapes at all
  kSixteen,      // the 16 ANSI colours
  kTwoFiftySix,  // the 256-colour palette
  kTrueColour,   // 24-bit colour
};

// The depth for the environment values of NO_COLOR, TERM and COLORTERM (nullopt: unset).
// NO_COLOR set and not empty, or TERM "dumb": none; COLORTERM "truecolor" or "24bit": true
// colour; TERM containing "256color": 256 colours; anything else: 16 colours.
ColourDepth ColourDepthFrom(std::optional<std::string_view> no_color,
                            std::optional<std::string_view> term,
                            std::optional<std::string_view> colorterm);

// The SGR parameters that select `colour` as the foreground or the background, e.g.
// "38;2;255;85;85", "48;5;203" or "91": the colour itself, else the nearest of the fixed
// part of the 256-colour palette (codes 16 to 255, which terminals do not redefine), else
// the nearest of the 16 ANSI colours taken at their VGA values. Empty for kNone.
std::string ColourParameters(Rgb8 colour, ColourDepth depth, bool background);

// One frame of the live view for a terminal of `columns` x `rows`: each text row of the
// display at its own terminal row, placed with cursor positioning, cut off at the
// terminal's edges (never wrapped). Text cells show their character in the mode's text
// colour on colour 0; every other cell shows its pixels as two half-cells with U+2580 (or
// U+2584 and U+2588), each half the most frequent non-zero colour number among the pixels
// it covers (the lowest on a tie), colour 0 where all are 0. A display on which no text is
// printed is a picture: then each cell shows one pixel column and two pixel rows of the top
// left of the display, so that small shapes stay recognisable. Beyond the display's edge
// the rest of the terminal is cleared. Ends with the attributes reset.
std::string ComposeFrame(const Display& display, int columns, int rows, ColourDepth depth);

// The same picture as lines for the terminal's normal screen: the rows up to the last one
// that shows anything, each cut off at `columns` and ended with the attributes reset and
// a line feed. Without colour, trailing blanks are dropped. Empty when nothing shows.
std::string ComposeInline(const Display& display, int columns, ColourDepth depth);

// A picture that is not a display, `width` x `height` pixels of the colour numbers that
// `colour_at` gives (each an index into `colours`, 0 the background), as lines for the
// normal screen: each cell one pixel column and two pixel rows, drawn as ComposeInline
// draws a picture, each line ended with the attributes reset and a line feed. Below an odd
// last row the background shows.
std::string ComposePictureLines(std::span<const Rgb8> colours, int width, int height,
                                const std::function<int(int x, int y)>& colour_at,
                                ColourDepth depth);

}  // namespace qv

#endif  // QV_COMMON_SCREEN_TERMINAL_FRAME_H_
