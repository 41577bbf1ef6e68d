#ifndef QV_TESTS_REFERENCE_REFERENCE_CHRDEF_READER_H_
#define QV_TESTS_REFERENCE_REFERENCE_CHRDEF_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/file_system.h"
#include "common/run_time_error.h"
#include "definer/number_item.h"

namespace qv::reference {

// The reader of qvchrdef.tmp written the straightforward way, one byte at a time; the
// program's ChrDefReader must give the same values and failures for every input. Same
// contract as qv::ChrDefReader.
class ChrDefReader {
 public:
  explicit ChrDefReader(InputFile& file);
  ChrDefReader(const ChrDefReader&) = delete;
  ChrDefReader& operator=(const ChrDefReader&) = delete;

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
  [[noreturn]] void Fail(ErrorCode code, std::int64_t item) const;

  InputFile& file_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
  std::int64_t lf_count_ = 0;
  std::int64_t items_begun_ = 0;
};

}  // namespace qv::reference

#endif  // QV_TESTS_REFERENCE_REFERENCE_CHRDEF_READER_H_
