#ifndef QV_TESTS_SUPPORT_REAL_FILES_H_
#define QV_TESTS_SUPPORT_REAL_FILES_H_

#include <string>

namespace qv::testing {

// A test's own look at files on the real file system, beside what the programs do. Each
// throws std::runtime_error when the file cannot be had, but Exists.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);    // any entry, a dangling link included
unsigned Mode(const std::string& path);  // permission bits

}  // namespace qv::testing

#endif  // QV_TESTS_SUPPORT_REAL_FILES_H_
