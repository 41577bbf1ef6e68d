/*
 * Checks the forwarding sink by giving it two recording sinks that write to one shared log, making
 * every kind of call and comparing the log with the expected order.
 */
#include "common/screen/display_sink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

class RecordingSink : public DisplaySink {
 public:
  RecordingSink(std::string name, std::vector<std::string>& log)
      : name_(std::move(name)), log_(log) {}
  void ModeSwitched(const Display&) override { log_.push_back(name_ + " mode"); }
  void Present(const Display&, bool force) override {
    log_.push_back(name_ + (force ? " present!" : " present"));
  }
  void BeforeKeyWait(const Display&) override { log_.push_back(name_ + " wait"); }
  void BeforeEnd(const Display&) override { log_.push_back(name_ + " end"); }
  void AfterEnd(const Display&, bool mode_switched) override {
    log_.push_back(name_ + (mode_switched ? " after switched" : " after"));
  }

 private:
  std::string name_;
  // A reference to the test's own vector, shared by the sinks so that the order between them
  // shows; the vector must outlive them.
  std::vector<std::string>& log_;
};

TEST(TeeSinkTest, ForwardsEveryCallToEachSinkInOrder) {
  std::vector<std::string> log;
  std::vector<std::unique_ptr<DisplaySink>> sinks;
  sinks.push_back(std::make_unique<RecordingSink>("a", log));
  sinks.push_back(std::make_unique<RecordingSink>("b", log));
  auto tee = NewTeeSink(std::move(sinks));
  Display display(ScreenMode::kSixteenColour);
  tee->ModeSwitched(display);
  // Present and AfterEnd are each called with both flag values, so a flag lost or fixed on the way
  // gives a wrong log line.
  tee->Present(display, true);
  tee->Present(display, false);
  tee->BeforeKeyWait(display);
  tee->BeforeEnd(display);
  tee->AfterEnd(display, true);
  tee->AfterEnd(display, false);
  // Seven calls to two sinks give 14 entries, "a" before "b" for each call.
  EXPECT_EQ(log, (std::vector<std::string>{"a mode", "b mode", "a present!", "b present!",
                                           "a present", "b present", "a wait", "b wait", "a end",
                                           "b end", "a after switched", "b after switched",
                                           "a after", "b after"}));
}

}  // namespace
}  // namespace qv
