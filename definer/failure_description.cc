/*
 * Turns a run-time error and the position a definer run had reached into one line of text. The
 * step picks a phrase, which the record, row and character number fill in where they apply. Reads
 * from the character file get its name added, and the error's number, text and context are then
 * joined around the phrase.
 */
#include "definer/failure_description.h"

#include "common/marker_file.h"
#include "definer/definer_run.h"
#include "definer/single_format.h"

namespace qv {

std::string DescribeFailure(const RunTimeError& error, const DefinerPosition& at) {
  const std::string record = "record " + std::to_string(at.record);
  const std::string character = " (character " + FormatSingle(at.character_number) + ")";
  std::string where;
  // There is no default case, so a step added to the enum needs its own phrase here; without one
  // `where` stays empty.
  switch (at.step) {
    case DefinerStep::kMarker:
      where = "reading the status byte of " + std::string(kMarkerName);
      break;
    case DefinerStep::kOpenCharacterFile:
      where = "opening " + std::string(kCharacterFileName);
      break;
    case DefinerStep::kCreateSpriteFile:
      where = "creating " + std::string(kSpriteFileName);
      break;
    case DefinerStep::kSizeCode:
      where = "reading the size code";
      break;
    case DefinerStep::kBackground:
      where = "reading the background colour";
      break;
    case DefinerStep::kPalette:
      where = "setting the background colour";
      break;
    // The character suffix is left out here because its number is the very value being read.
    case DefinerStep::kCharacterNumber:
      where = "reading the character number of " + record;
      break;
    case DefinerStep::kRowString:
      where = "reading row string " + std::to_string(at.row) + " of " + record + character;
      break;
    case DefinerStep::kDrawing:
      where = "drawing " + record + character;
      break;
    case DefinerStep::kCapture:
      where = "capturing " + record + character;
      break;
    case DefinerStep::kWriteRecord:
      where = "writing " + record + character + " to " + std::string(kSpriteFileName);
      break;
    case DefinerStep::kTerminator:
    case DefinerStep::kClose:
      where = "finishing " + std::string(kSpriteFileName);
      break;
  }
  // Relies on the order of the enum: the steps from kSizeCode to kRowString read the character
  // file, except kPalette, which lies between them but sets a colour.
  if (at.step >= DefinerStep::kSizeCode && at.step <= DefinerStep::kRowString &&
      at.step != DefinerStep::kPalette) {
    where += " from " + std::string(kCharacterFileName);
  }
  std::string text =
      std::to_string(error.number()) + " " + std::string(error.text()) + " while " + where;
  if (!error.context().empty()) text += " [" + error.context() + "]";
  return text;
}

}  // namespace qv
