#ifndef QV_DEFINER_CHRDEF_READER_H_
#define QV_DEFINER_CHRDEF_READER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/platform/file_system.h"
#include "common/runtime/run_time_error.h"
#include "definer/number_item.h"

namespace qv {

// Reads the items of qvchrdef.tmp, strictly in order, from an open file through a
// fixed-size buffer. Every item, however long, is consumed in constant memory.
//
// Item syntax:
// - Before each item blanks (spaces) are skipped. A byte 26 (Ctrl-Z) is the end of the
//   file, even inside a quoted string; NUL bytes are ignored wherever they stand. When
//   the end of the file comes before an item has begun, the read throws 62 "Input past
//   end of file".
// - A number item: blanks, tabs and LFs before it are skipped; it runs up to the next
//   blank, comma or CR (a tab or LF after its first character belongs to it). It is
//   QBasic's number text: optional sign, digits, optional point and fraction, optional
//   exponent "E" or "D" (either case, "D" read as "E") with optional sign and digits,
//   then anything (a type suffix "%", "&", "!", "#" included), which is ignored. "&H"
//   (hexadecimal, digits 0-9 A-F a-f), "&O" (octal) and "&" directly followed by octal
//   digits (octal) are integers; a sign may stand before the "&". An item that does not
//   begin with a number ("abc", "-", ".", "E5", a quoted string) and an empty item read 0.
// - An unquoted string item runs up to the next comma or CR. An LF in it is dropped, and
//   so is a CR directly after that LF; the item goes on. Leading blanks and tabs and
//   trailing blanks (not tabs) are removed. The item is quoted only when its first
//   character, after the skipped blanks, is a double quote; a tab before the quote makes
//   the quote part of an unquoted value.
// - A quoted string item runs up to the next double quote or the end of the file; its
//   value is everything between, line ends and commas included.
// - An item that ends at a comma or CR consumes it, a CR together with a directly
//   following LF. After an item that ends otherwise (a number at a blank, a quoted string
//   at its quote) blanks are skipped, then a comma or a CR (with a following LF) is
//   consumed; any other character begins the next item.
//
// Number values (decided on the exact decimal value of the item; at most 800 significant
// digits are kept, with a note whether a non-zero digit was dropped, which is enough to
// round correctly):
// - Hexadecimal and octal digits give a value v. When v <= &HFFFF it is a signed 16-bit
//   integer (&HFFFF is -1, &H8000 is -32768); else when v <= &HFFFFFFFF a signed 32-bit
//   integer (&H10000 is 65536, &HFFFFFFFF is -1); else 6 "Overflow". No digits give 0.
//   The sign is applied afterwards (-&HFFFF is 1).
// - -0 reads as 0.
//
// Every throw is a RunTimeError whose context says the line and item number, and adds that
// the file begins with a UTF-8 byte-order mark when it does (the mark is read as any other
// bytes). After a throw the reader stands after the failing item; callers are expected to
// stop.
class ChrDefReader {
 public:
  static constexpr std::size_t kBufferBytes = 64 * 1024;

  // `file` must outlive the reader; it is read from its current position.
  explicit ChrDefReader(InputFile& file);
  ChrDefReader(const ChrDefReader&) = delete;
  ChrDefReader& operator=(const ChrDefReader&) = delete;

  // The next item as a number rounded to the nearest 32-bit float (ties to even, from the
  // exact decimal value). A decimal value that rounds beyond the float range throws 6
  // "Overflow"; one too small for the smallest subnormal float reads 0 (subnormals are
  // kept). Throws 62 when no item begins before the end of the file.
  float ReadSingle();

  // The next item as a number rounded to the nearest whole number, a half to the even
  // neighbour (-0.5 gives 0, 2.5 gives 2). A result outside the signed 32-bit range throws
  // 6 "Overflow". Throws 62 when no item begins before the end of the file.
  std::int32_t ReadLong();

  // The next item as a string: its first `keep` characters into `head` (whose storage is
  // reused); returns whether the whole value is not empty. Throws 62 when no item begins
  // before the end of the file; an item that the end of the file cuts short (a quoted one
  // without its closing quote included) ends there.
  bool ReadString(std::size_t keep, std::string& head);

  // Byte source of ScanNumberItem: the next byte (NUL bytes passed over), or kEndOfItems.
  int Peek();
  void Advance();

 private:
  bool Refill();
  // Passes over the bytes from the current one up to the first of `kStops` (or the end of
  // the buffer), counting line feeds; returns the run passed over.
  template <const auto& kStops>
  std::string_view TakeRunUntil();
  void ReachEnd();
  void SkipBlanks();
  void EndItemAfterValue();
  // ReadString but for its fast path.
  bool ReadAnyString(std::size_t keep, std::string& head);
  bool ReadQuoted(std::size_t keep, std::string& head);
  bool ReadUnquoted(std::size_t keep, std::string& head);
  // Reads a number item: true with `small` set for a plain integer of at most nine
  // digits (the engine's own numbers), else false with `n` filled.
  bool ReadNumberItem(std::int32_t& small, NumberItem& n);
  // Throws `code` for item `item`, which stands on line `line`.
  [[noreturn]] void Fail(ErrorCode code, std::int64_t item, std::int64_t line) const;
  // The 1-based line where the reader stands, lines counted by LF bytes.
  std::int64_t line() const { return lf_count_ + 1; }

  InputFile& file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
  std::int64_t lf_count_ = 0;
  std::int64_t items_begun_ = 0;
  std::int64_t item_line_ = 1;  // the line on which the last number item began
  bool saw_cr_ = false;         // a CR has ended an item or a line
  // How many of the first bytes are those of a UTF-8 byte-order mark (3 for all of it), or
  // -1 when they are not.
  int mark_bytes_ = 0;
};

}  // namespace qv

#endif  // QV_DEFINER_CHRDEF_READER_H_
