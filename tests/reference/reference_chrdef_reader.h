#ifndef QV_TESTS_REFERENCE_REFERENCE_CHRDEF_READER_H_
#define QV_TESTS_REFERENCE_REFERENCE_CHRDEF_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/platform/file_system.h"
#include "common/runtime/run_time_error.h"
#include "definer/number_item.h"

namespace qv::reference {

// The reader of qvchrdef.tmp written the straightforward way: the whole file in memory,
// looked at one byte at a time. The program's ChrDefReader must give the same values and
// failures for every input. Same contract as qv::ChrDefReader.
class ChrDefReader {
 public:
  // Reads all of `file` at once.
  explicit ChrDefReader(InputFile& file);

  float ReadSingle();
  std::int32_t ReadLong();
  bool ReadString(std::size_t keep, std::string& head);

  // Byte source of ScanNumberItem.
  int Peek();
  void Advance();

 private:
  void SkipBlanks();
  void EndItemAfterValue();
  NumberItem ReadNumberItem();
  [[noreturn]] void Fail(ErrorCode code, std::int64_t item, std::int64_t line) const;

  std::string text_;
  std::size_t at_ = 0;  // text_.size() once Ctrl-Z is met
  std::int64_t lines_ = 1;
  std::int64_t items_ = 0;
  std::int64_t item_line_ = 1;  // where the last number item began
  bool saw_cr_ = false;
};

}  // namespace qv::reference

#endif  // QV_TESTS_REFERENCE_REFERENCE_CHRDEF_READER_H_
