#ifndef QV_TESTS_SUPPORT_CAPTURED_FILE_H_
#define QV_TESTS_SUPPORT_CAPTURED_FILE_H_

#include <cstdio>
#include <stdexcept>
#include <string>

#include "tests/support/temp_directory.h"

namespace qv::testing {

// A FILE* for a program's standard output or error whose text a test reads back.
class CapturedFile {
 public:
  // In a directory of its own: Windows' tmpfile makes its files in the drive's root,
  // where two test processes at once can take the same name and one gets none.
  CapturedFile() : file_(std::fopen((dir_ / "captured").c_str(), "w+b")) {
    if (!file_) throw std::runtime_error("cannot make " + dir_ / "captured");
  }
  ~CapturedFile() { std::fclose(file_); }
  CapturedFile(const CapturedFile&) = delete;
  CapturedFile& operator=(const CapturedFile&) = delete;

  std::FILE* get() { return file_; }

  // Everything written so far.
  std::string Text() {
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
    return text;
  }

 private:
  TempDir dir_;  // outlives file_
  std::FILE* file_;
};

}  // namespace qv::testing

#endif  // QV_TESTS_SUPPORT_CAPTURED_FILE_H_
