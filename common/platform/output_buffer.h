#ifndef QV_COMMON_PLATFORM_OUTPUT_BUFFER_H_
#define QV_COMMON_PLATFORM_OUTPUT_BUFFER_H_

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "common/runtime/run_time_error.h"

namespace qv {

// The buffer of an output file, shared by the platforms' implementations: bytes gather and go
// to the system through the caller's `write_out(std::string_view)`, which throws RunTimeError,
// 64 KiB at first and twice as many after each hand-over up to 1 MiB: on a disk, writes of
// 64 KiB cost a tenth more of the definer's run, and a small file touches no more of the
// buffer's pages than 64 KiB. The first failure sticks: after it nothing more is handed over,
// since bytes already on the disk may still be in the buffer and would stand in the file twice.
class OutputBuffer {
 public:
  static constexpr std::size_t kFirstSize = 64 * 1024;
  static constexpr std::size_t kSize = 1024 * 1024;

  // Not filled: only the pages that bytes reach are ever touched.
  OutputBuffer() : buffer_(std::make_unique_for_overwrite<char[]>(kSize)) {}

  // Buffers `bytes`, or hands them over at once when they would fill the buffer alone.
  // Throws the failure of this or an earlier hand-over.
  template <class WriteOut>
  void Append(std::string_view bytes, WriteOut&& write_out) {
    if (failure_) throw *failure_;
    try {
      if (size_ + bytes.size() > limit_) HandOver(write_out);
      if (bytes.size() >= kSize) {
        write_out(bytes);
      } else if (!bytes.empty()) {
        std::memcpy(buffer_.get() + size_, bytes.data(), bytes.size());
        size_ += bytes.size();
      }
    } catch (const RunTimeError& error) {
      failure_ = error;
      throw;
    }
  }

  // Hands over what is buffered, for the file's close. Throws as Append does.
  template <class WriteOut>
  void Drain(WriteOut&& write_out) {
    if (failure_) throw *failure_;
    try {
      HandOver(write_out);
    } catch (const RunTimeError& error) {
      failure_ = error;
      throw;
    }
  }

 private:
  template <class WriteOut>
  void HandOver(WriteOut& write_out) {
    if (size_ == 0) return;
    write_out(std::string_view(buffer_.get(), size_));
    size_ = 0;
    limit_ = std::min(2 * limit_, kSize);
  }

  std::unique_ptr<char[]> buffer_;
  std::size_t size_ = 0;
  std::size_t limit_ = kFirstSize;  // the size at which the bytes are handed over
  std::optional<RunTimeError> failure_;
};

}  // namespace qv

#endif  // QV_COMMON_PLATFORM_OUTPUT_BUFFER_H_
