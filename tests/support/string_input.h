#ifndef QV_TESTS_SUPPORT_STRING_INPUT_H_
#define QV_TESTS_SUPPORT_STRING_INPUT_H_

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/platform/file_system.h"

namespace qv::testing {

// An InputFile over a string, handing out at most `chunk` bytes per Read so that readers
// are tested across buffer boundaries; or, given several sizes, at most chunks[i % n] bytes
// in read i, as a pipe or a slow disk might. Each size must be at least 1.
class StringInput : public InputFile {
 public:
  explicit StringInput(std::string bytes, std::size_t chunk = 4096)
      : StringInput(std::move(bytes), std::vector<std::size_t>{chunk}) {}
  StringInput(std::string bytes, std::vector<std::size_t> chunks)
      : bytes_(std::move(bytes)), chunks_(std::move(chunks)) {}

  std::size_t Read(std::span<char> buffer) override {
    const std::size_t chunk = chunks_[reads_++ % chunks_.size()];
    std::size_t n = std::min({buffer.size(), chunk, bytes_.size() - pos_});
    std::memcpy(buffer.data(), bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  std::int64_t Length() override { return static_cast<std::int64_t>(bytes_.size()); }
  std::int64_t Links() override { return 1; }
  void Close() noexcept override {}

 private:
  std::string bytes_;
  std::vector<std::size_t> chunks_;
  std::size_t pos_ = 0;
  std::size_t reads_ = 0;
};

}  // namespace qv::testing

#endif  // QV_TESTS_SUPPORT_STRING_INPUT_H_
