#ifndef QV_TESTS_SUPPORT_STRING_OUTPUT_H_
#define QV_TESTS_SUPPORT_STRING_OUTPUT_H_

#include <string>
#include <string_view>

#include "common/platform/file_system.h"

namespace qv::testing {

// An OutputFile that collects what is written in a string and counts the Write calls.
class StringOutput : public OutputFile {
 public:
  void Write(std::string_view bytes) override {
    bytes_.append(bytes);
    ++writes_;
  }
  void Close() override { closed_ = true; }

  const std::string& bytes() const { return bytes_; }
  int writes() const { return writes_; }
  bool closed() const { return closed_; }

 private:
  std::string bytes_;
  int writes_ = 0;
  bool closed_ = false;
};

}  // namespace qv::testing

#endif  // QV_TESTS_SUPPORT_STRING_OUTPUT_H_
