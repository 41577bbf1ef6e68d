// The import of a picture, on random and mutated PNG bytes, and what must hold whatever
// they are: the reader either refuses the picture with a cause or hands out its rows, and
// then every shape handed on is numbered first + its position, below 99, in order, with
// the cell's height of rows of the cell's width of colour digits of the mode; the faults
// list at most their limit and count every refused pixel.
//
// Input: 1 control byte, then the PNG file.
//   bits 0-1: the mode (0 and 3: 12, 1: 11, 2: 13); bit 2: the large cell; bits 3-7: the
//   first character number, 90 - 4 x (the bits' value), so some cells reach 99.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "sprites/picture_import.h"
#include "sprites/picture_reader.h"
#include "sprites/shape_palette.h"

using namespace qv;
using namespace qv::sprites;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  constexpr ScreenMode kModes[] = {ScreenMode::kSixteenColour, ScreenMode::kTwoColour,
                                   ScreenMode::kTwoFiftySix, ScreenMode::kSixteenColour};
  const ScreenMode mode = kModes[data[0] & 3];
  const Cell& cell = data[0] & 4 ? kLargeCell : kSmallCell;
  const int first = 90 - 4 * (data[0] >> 3);
  std::vector<Rgb> colours = *ShapeIntensities(mode, -1);
  colours.resize(static_cast<std::size_t>(ShapeColours(mode)));

  std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data + 1), size - 1, "rb");
  if (!file) return 0;
  std::unique_ptr<PictureReader> picture;
  try {
    picture = ReadPicture(file);
  } catch (const std::runtime_error& e) {
    QV_FUZZ_CHECK(*e.what() != '\0', "a refusal names its cause");
    return 0;
  }
  const PictureFacts facts = picture->facts();
  QV_FUZZ_CHECK(facts.width > 0 && facts.height > 0 &&
                    std::int64_t{facts.width} * facts.height <= kMaxPicturePixels,
                "a picture read is within the limits");
  int last = first - 1;
  const std::string digits = "0123456789ABCDEF";
  const std::size_t allowed = static_cast<std::size_t>(ShapeColours(mode));
  try {
    const ImportFaults faults = ImportPicture(
        *picture, cell, first, colours, [&](int number, const std::vector<std::string>& rows) {
          QV_FUZZ_CHECK(number > last && number < kEndSentinel, "shapes in order, below 99",
                        std::to_string(number));
          QV_FUZZ_CHECK(
              (number - first) < (facts.width / cell.width) * (facts.height / cell.height),
              "a number within the picture's cells");
          last = number;
          QV_FUZZ_CHECK(rows.size() == static_cast<std::size_t>(cell.height), "a row a pixel row");
          for (const std::string& row : rows) {
            QV_FUZZ_CHECK(row.size() == static_cast<std::size_t>(cell.width), "a digit a pixel");
            for (char c : row) {
              const std::size_t value = digits.find(c);
              QV_FUZZ_CHECK(value < allowed, "a colour digit of the mode", row);
            }
          }
        });
    QV_FUZZ_CHECK(
        faults.pixels.size() ==
            std::min<std::size_t>(kListedPixelFaults, static_cast<std::size_t>(faults.pixel_count)),
        "the faults are listed up to their limit");
    QV_FUZZ_CHECK(faults.numbering_position.has_value() == (faults.numbering_count > 0),
                  "a numbering fault names its cell");
    picture->Finish();
  } catch (const std::runtime_error& e) {
    QV_FUZZ_CHECK(*e.what() != '\0', "a refusal names its cause");
  }
  return 0;
}
