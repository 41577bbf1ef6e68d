/*
 * Gives each error code its text and turns system error numbers into those codes. The one-code
 * mapping ends in the overload that adds the system's message to the context, and the constructor
 * then joins number, text and context into the finished message.
 */
#include "common/runtime/run_time_error.h"

#include <cerrno>
#include <cstring>

namespace qv {

std::string_view ErrorText(ErrorCode code) {
  switch (code) {
    case ErrorCode::kOutOfData:
      return "Out of DATA";
    case ErrorCode::kIllegalFunctionCall:
      return "Illegal function call";
    case ErrorCode::kOverflow:
      return "Overflow";
    case ErrorCode::kOutOfMemory:
      return "Out of memory";
    case ErrorCode::kBadFileNameOrNumber:
      return "Bad file name or number";
    case ErrorCode::kFileNotFound:
      return "File not found";
    case ErrorCode::kDeviceIoError:
      return "Device I/O error";
    case ErrorCode::kDiskFull:
      return "Disk full";
    case ErrorCode::kInputPastEndOfFile:
      return "Input past end of file";
    case ErrorCode::kBadFileName:
      return "Bad file name";
    case ErrorCode::kTooManyFiles:
      return "Too many files";
    case ErrorCode::kPermissionDenied:
      return "Permission denied";
    case ErrorCode::kPathFileAccessError:
      return "Path/File access error";
    case ErrorCode::kPathNotFound:
      return "Path not found";
  }
  // Reached only by a value outside the enumerators, such as a cast integer.
  return "Unprintable error";
}

RunTimeError::RunTimeError(ErrorCode code, std::string context)
    : code_(code), context_(std::move(context)) {
  // Built once here, so that what() can be noexcept and just hand out a pointer. Code 53 with
  // context "a.txt" gives "53 File not found: a.txt".
  what_ = std::to_string(number()) + " " + std::string(text());
  if (!context_.empty()) what_ += ": " + context_;
}

RunTimeError ErrorFromErrno(int err, std::string context) {
  ErrorCode code;
  switch (err) {
    case ENOENT:
      code = ErrorCode::kFileNotFound;
      break;
    case ENOTDIR:
      code = ErrorCode::kPathNotFound;
      break;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      code = ErrorCode::kPermissionDenied;
      break;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    // A write past the file size limit returns EFBIG only while SIGXFSZ is ignored; the signal's
    // default action ends the process.
    case EFBIG:
      code = ErrorCode::kDiskFull;
      break;
    case EMFILE:
    case ENFILE:
      code = ErrorCode::kTooManyFiles;
      break;
    case ENOMEM:
      code = ErrorCode::kOutOfMemory;
      break;
    case EIO:
      code = ErrorCode::kDeviceIoError;
      break;
    case ENAMETOOLONG:
    case EINVAL:
      code = ErrorCode::kBadFileName;
      break;
    default:  // EISDIR, ELOOP, ENXIO, EBUSY and the rest: the name is not a usable file
      code = ErrorCode::kPathFileAccessError;
      break;
  }
  // Several numbers share a code, so err goes along to keep EACCES and EROFS apart in the message.
  return ErrorFromErrno(code, err, std::move(context));
}

RunTimeError ErrorFromErrno(ErrorCode code, int err, std::string context) {
  // The operating system's own words go with the context: they name the real cause.
  context += context.empty() ? "" : ": ";
  // Copied at once, since a later strerror call may overwrite its buffer.
  context += std::strerror(err);
  return RunTimeError(code, std::move(context));
}

}  // namespace qv
