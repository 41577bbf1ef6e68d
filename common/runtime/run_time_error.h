#ifndef QV_COMMON_RUNTIME_RUN_TIME_ERROR_H_
#define QV_COMMON_RUNTIME_RUN_TIME_ERROR_H_

#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace qv {

// The numbered run-time conditions of the programs. The numbers and texts are the ones
// the kit's users know from QBasic and must not change.
enum class ErrorCode : int {
  kOutOfData = 4,
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kPermissionDenied = 70,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// The fixed message text of `code`, e.g. "Input past end of file".
std::string_view ErrorText(ErrorCode code);

// The one error type of both programs. It is thrown by the platform layer and the
// procedures, and caught only where the program says what becomes of a failure: a trap,
// the error screen or fatal error report, a report that names it, a clean-up that passes
// over it. `context` says where the condition arose (a file name, a record); it is for
// diagnostics and never shown on the screen.
class RunTimeError : public std::exception {
 public:
  explicit RunTimeError(ErrorCode code, std::string context = {});

  ErrorCode code() const { return code_; }
  int number() const { return static_cast<int>(code_); }
  std::string_view text() const { return ErrorText(code_); }
  const std::string& context() const { return context_; }

  // "<number> <text>" followed by ": <context>" when there is one.
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  ErrorCode code_;
  std::string context_;
  std::string what_;
};

// Maps an operating-system error number (errno) to the run-time error that a DOS
// program would have met, e.g. ENOSPC, EDQUOT and EFBIG to 61 "Disk full".
RunTimeError ErrorFromErrno(int err, std::string context);

// The run-time error `code` for a refusal whose own cause is `err`: where a DOS program met
// `code` for what the system calls otherwise (a directory deleted as a file, say), the
// diagnostic still names the system's cause.
RunTimeError ErrorFromErrno(ErrorCode code, int err, std::string context);

// Runs `operation` and returns what it returns; a lack of memory comes out of it as 7 "Out
// of memory". The one place where std::bad_alloc becomes a run-time error.
template <typename Operation>
decltype(auto) OutOfMemoryAsRunTimeError(Operation&& operation) {
  try {
    return std::forward<Operation>(operation)();
  } catch (const std::bad_alloc&) {
    throw RunTimeError(ErrorCode::kOutOfMemory);
  }
}

}  // namespace qv

#endif  // QV_COMMON_RUNTIME_RUN_TIME_ERROR_H_
