#ifndef QV_TESTS_SUPPORT_CAPTURED_FILE_H_
#define QV_TESTS_SUPPORT_CAPTURED_FILE_H_

#include <cstdio>
#include <string>

namespace qv::testing {

// A FILE* for a program's standard output or error whose text a test reads back.
class CapturedFile {
 public:
  CapturedFile() : file_(std::tmpfile()) {}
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
  std::FILE* file_;
};

}  // namespace qv::testing

#endif  // QV_TESTS_SUPPORT_CAPTURED_FILE_H_
