#ifndef QV_FUZZ_UPPER_ASCII_H_
#define QV_FUZZ_UPPER_ASCII_H_

#include <string>
#include <string_view>

namespace qv::fuzzing {

// `name` in capitals, as a kit copied from a DOS disk may name its files.
inline std::string UpperAscii(std::string_view name) {
  std::string text(name);
  for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return text;
}

}  // namespace qv::fuzzing

#endif  // QV_FUZZ_UPPER_ASCII_H_
