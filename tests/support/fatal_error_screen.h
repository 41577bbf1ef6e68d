#ifndef QV_TESTS_SUPPORT_FATAL_ERROR_SCREEN_H_
#define QV_TESTS_SUPPORT_FATAL_ERROR_SCREEN_H_

#include <algorithm>
#include <string>
#include <string_view>

namespace qv::testing {

// Whether `screen` is exactly the fatal error report of `program` for the error whose text
// is `error_text`, its key taken. A test does not know the place, so the address is only
// checked for its form: two groups of four upper-case hexadecimal digits joined by ":".
inline bool IsFatalErrorScreen(std::string_view screen, std::string_view error_text,
                               std::string_view program) {
  const std::string head =
      "\n" + std::string(error_text) + " in module " + std::string(program) + " at address ";
  constexpr std::string_view kTail = "\nHit any key to return to system\n";
  constexpr std::size_t kAddressLength = 9;
  if (screen.size() != head.size() + kAddressLength + kTail.size() || !screen.starts_with(head) ||
      !screen.ends_with(kTail)) {
    return false;
  }
  const std::string_view address = screen.substr(head.size(), kAddressLength);
  const auto hex = [](std::string_view digits) {
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
  };
  return hex(address.substr(0, 4)) && address[4] == ':' && hex(address.substr(5));
}

}  // namespace qv::testing

#endif  // QV_TESTS_SUPPORT_FATAL_ERROR_SCREEN_H_
