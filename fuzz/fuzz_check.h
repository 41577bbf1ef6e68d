#ifndef QV_FUZZ_FUZZ_CHECK_H_
#define QV_FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <string_view>

namespace qv::fuzzing {

// Ends the run so that libFuzzer reports the input as a crash, after telling which property
// failed: a property that must always hold did not.
[[noreturn]] inline void Violated(std::string_view property, std::string_view detail = {}) {
  std::fprintf(stderr, "property violated: %.*s%s%.*s\n", static_cast<int>(property.size()),
               property.data(), detail.empty() ? "" : ": ", static_cast<int>(detail.size()),
               detail.data());
  std::fflush(stderr);
  __builtin_trap();
}

}  // namespace qv::fuzzing

// Traps unless `holds`, naming `property`; the optional detail, a text, is built only then.
#define QV_FUZZ_CHECK(holds, property, ...)                                    \
  do {                                                                         \
    if (!(holds)) ::qv::fuzzing::Violated(property __VA_OPT__(, __VA_ARGS__)); \
  } while (false)

#endif  // QV_FUZZ_FUZZ_CHECK_H_
