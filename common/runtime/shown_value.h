#ifndef QV_COMMON_RUNTIME_SHOWN_VALUE_H_
#define QV_COMMON_RUNTIME_SHOWN_VALUE_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

// The most of a value from outside (a setting) that a message shows.
inline constexpr std::size_t kShownBytes = 64;

// `value` as a message may print it on a terminal: a byte that is not printable ASCII, and
// the backslash, as \xHH, so that no escape sequence in it reaches the terminal; cut after
// kShownBytes bytes, with "..." after a cut one.
std::string ShownValue(std::string_view value);

}  // namespace qv

#endif  // QV_COMMON_RUNTIME_SHOWN_VALUE_H_
