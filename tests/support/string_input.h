#ifndef QV_TESTS_SUPPORT_STRING_INPUT_H_
#define QV_TESTS_SUPPORT_STRING_INPUT_H_

#include <algorithm>
#include <cstring>
#include <string>

#include "common/file_system.h"

namespace qv::testing {

// An InputFile over a string, handing out at most `chunk` bytes per Read so that readers
// are tested across buffer boundaries.
class StringInput : public InputFile {
 public:
  explicit StringInput(std::string bytes, std::size_t chunk = 4096)
      : bytes_(std::move(bytes)), chunk_(chunk) {}

  std::size_t Read(std::span<char> buffer) override {
    std::size_t n = std::min({buffer.size(), chunk_, bytes_.size() - pos_});
    std::memcpy(buffer.data(), bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  std::int64_t Length() override { return static_cast<std::int64_t>(bytes_.size()); }
  void Close() override {}

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t pos_ = 0;
};

}  // namespace qv::testing

#endif  // QV_TESTS_SUPPORT_STRING_INPUT_H_
