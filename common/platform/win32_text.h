#ifndef QV_COMMON_PLATFORM_WIN32_TEXT_H_
#define QV_COMMON_PLATFORM_WIN32_TEXT_H_

#include <string>
#include <string_view>

namespace qv {

// The programs keep text in UTF-8; the wide-character Windows API takes UTF-16. Bytes that
// are no valid UTF-8 become U+FFFD, and unpaired surrogates the same the other way.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

}  // namespace qv

#endif  // QV_COMMON_PLATFORM_WIN32_TEXT_H_
