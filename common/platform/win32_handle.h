#ifndef QV_COMMON_PLATFORM_WIN32_HANDLE_H_
#define QV_COMMON_PLATFORM_WIN32_HANDLE_H_

#include <windows.h>

namespace qv {

// Owns one HANDLE and closes it when it goes, so that no path leaks a handle. Null and
// INVALID_HANDLE_VALUE both mean "none".
class ScopedHandle {
 public:
  ScopedHandle() = default;
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ScopedHandle(ScopedHandle&& other) noexcept : handle_(other.Release()) {}
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ~ScopedHandle() { Reset(); }

  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

  HANDLE Release() {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }

  // Closes the handle held; returns whether CloseHandle succeeded (true when none).
  bool Reset(HANDLE handle = INVALID_HANDLE_VALUE) {
    const bool closed = !valid() || CloseHandle(handle_) != 0;
    handle_ = handle;
    return closed;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace qv

#endif  // QV_COMMON_PLATFORM_WIN32_HANDLE_H_
