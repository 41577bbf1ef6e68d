/*
 * Feeds a real Display to a sink from NewPlainSink and compares the text that reaches a captured
 * file. Each test changes the display, triggers a sink event and reads the new text through
 * Output(), which moves its offset on, so an expectation covers one step.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "common/screen/display_sink.h"
#include "tests/support/captured_file.h"

namespace qv {
namespace {

class PlainSinkTest : public ::testing::Test {
 protected:
  PlainSinkTest() : sink_(NewPlainSink(file_.get())) {}

  // What the sink has written since the last call.
  std::string Output() {
    std::string out = file_.Text().substr(read_);
    read_ += out.size();
    return out;
  }

  // Must stay before sink_: members are initialised in declaration order, and the sink is built
  // from file_.get().
  testing::CapturedFile file_;
  std::unique_ptr<DisplaySink> sink_;
  Display display_{ScreenMode::kSixteenColour};
  std::size_t read_ = 0;
};

TEST_F(PlainSinkTest, PrintsRowsWithoutTrailingBlanksOrTrailingEmptyRows) {
  display_.Print("Title   ");
  display_.Locate(3, 4);
  display_.Print("x \x01");
  display_.Locate(5, 1);
  display_.Print("      ");  // printed, but only blanks
  sink_->BeforeKeyWait(display_);
  EXPECT_EQ(Output(), "Title\n\n   x \u263A\n");
}

TEST_F(PlainSinkTest, PrintsOnlyWhenTheDisplayChangedSinceLastPrinted) {
  display_.Print("one");
  sink_->BeforeKeyWait(display_);
  EXPECT_EQ(Output(), "one\n");
  sink_->BeforeEnd(display_);
  EXPECT_EQ(Output(), "");
  display_.Print("two");
  sink_->Present(display_, true);
  EXPECT_EQ(Output(), "");
  sink_->BeforeEnd(display_);
  // A change prints the whole grid again, earlier rows included.
  EXPECT_EQ(Output(), "one\ntwo\n");
  sink_->AfterEnd(display_, false);
  EXPECT_EQ(Output(), "");
}

TEST_F(PlainSinkTest, EmptyDisplayPrintsNothing) {
  display_.SetPixel(3, 3, 4);
  sink_->BeforeEnd(display_);
  EXPECT_EQ(Output(), "");
}

}  // namespace
}  // namespace qv
