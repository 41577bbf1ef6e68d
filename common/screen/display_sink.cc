/*
 * Builds two display sinks: one that shows nothing, since it keeps the base class's empty bodies,
 * and one that owns a list of sinks and passes calls on to them in list order.
 */
#include "common/screen/display_sink.h"

#include <utility>

namespace qv {
namespace {

class NullSink : public DisplaySink {};

class TeeSink : public DisplaySink {
 public:
  explicit TeeSink(std::vector<std::unique_ptr<DisplaySink>> sinks) : sinks_(std::move(sinks)) {}

  void ModeSwitched(const Display& display) override {
    // A sink that throws here ends the loop, so the sinks after it are not told of the switch.
    for (auto& sink : sinks_) sink->ModeSwitched(display);
  }
  void Present(const Display& display, bool force) override {
    for (auto& sink : sinks_) sink->Present(display, force);
  }
  void BeforeKeyWait(const Display& display) override {
    for (auto& sink : sinks_) sink->BeforeKeyWait(display);
  }
  void BeforeEnd(const Display& display) override {
    for (auto& sink : sinks_) sink->BeforeEnd(display);
  }
  void AfterEnd(const Display& display, bool mode_switched) override {
    for (auto& sink : sinks_) sink->AfterEnd(display, mode_switched);
  }

 private:
  // Called without a null check, so no entry may be null.
  std::vector<std::unique_ptr<DisplaySink>> sinks_;
};

}  // namespace

std::unique_ptr<DisplaySink> NewNullSink() { return std::make_unique<NullSink>(); }

std::unique_ptr<DisplaySink> NewTeeSink(std::vector<std::unique_ptr<DisplaySink>> sinks) {
  return std::make_unique<TeeSink>(std::move(sinks));
}

}  // namespace qv
