/*
 * Checks the text of DescribeFailure for every step of the enum against fixed strings. A table
 * pairs each step with one of two errors, and the loop passes the same record, row and character
 * number each time, so the strings also show which of these values a step leaves out.
 */
#include "definer/failure_description.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

TEST(DescribeFailureTest, SaysWhatTheRunWasDoingAndWhere) {
  const RunTimeError past_end(ErrorCode::kInputPastEndOfFile, "qvchrdef.tmp");
  // Made without a context, so its lines must end without brackets, while those of `past_end` end
  // in the bracketed file name.
  const RunTimeError illegal(ErrorCode::kIllegalFunctionCall);
  struct Case {
    DefinerStep step;
    // Held by reference, so both errors are declared before the table and outlive it.
    const RunTimeError& error;
    std::string said;
  };
  const Case cases[] = {
      {DefinerStep::kMarker, illegal,
       "5 Illegal function call while reading the status byte of qvcon.qv_"},
      {DefinerStep::kOpenCharacterFile, past_end,
       "62 Input past end of file while opening qvchrdef.tmp [qvchrdef.tmp]"},
      {DefinerStep::kCreateSpriteFile, illegal,
       "5 Illegal function call while creating qvsprdef.tmp"},
      {DefinerStep::kSizeCode, past_end,
       "62 Input past end of file while reading the size code from qvchrdef.tmp [qvchrdef.tmp]"},
      {DefinerStep::kBackground, illegal,
       "5 Illegal function call while reading the background colour from qvchrdef.tmp"},
      {DefinerStep::kPalette, illegal,
       "5 Illegal function call while setting the background colour"},
      {DefinerStep::kCharacterNumber, illegal,
       "5 Illegal function call while reading the character number of record 7 from "
       "qvchrdef.tmp"},
      {DefinerStep::kRowString, past_end,
       "62 Input past end of file while reading row string 11 of record 7 (character 2.5) "
       "from qvchrdef.tmp [qvchrdef.tmp]"},
      {DefinerStep::kDrawing, illegal,
       "5 Illegal function call while drawing record 7 (character 2.5)"},
      {DefinerStep::kCapture, illegal,
       "5 Illegal function call while capturing record 7 (character 2.5)"},
      {DefinerStep::kWriteRecord, illegal,
       "5 Illegal function call while writing record 7 (character 2.5) to qvsprdef.tmp"},
      {DefinerStep::kTerminator, illegal, "5 Illegal function call while finishing qvsprdef.tmp"},
      {DefinerStep::kClose, illegal, "5 Illegal function call while finishing qvsprdef.tmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    // Row 11 may appear only in the kRowString line, and the kCharacterNumber line must omit the
    // character although 2.5 is passed. The fraction shows that the number is not cut to a whole
    // one.
    EXPECT_EQ(DescribeFailure(c.error, {c.step, 7, 11, 2.5f}), c.said);
  }
}

}  // namespace
}  // namespace qv
