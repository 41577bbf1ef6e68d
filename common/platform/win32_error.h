#ifndef QV_COMMON_PLATFORM_WIN32_ERROR_H_
#define QV_COMMON_PLATFORM_WIN32_ERROR_H_

#include <string>

#include "common/runtime/run_time_error.h"

namespace qv {

// Maps a Windows error code (GetLastError()) to the run-time error a DOS program would
// have met, as ErrorFromErrno does for errno: a full disk to 61, a refused access or a
// file that another program holds to 70, and so on. The system's own words for the code
// follow `context`, so the diagnostic names the real cause.
RunTimeError WindowsError(unsigned long code, std::string context);

// The system's message for `code`, in UTF-8, without a trailing line end.
std::string WindowsErrorText(unsigned long code);

}  // namespace qv

#endif  // QV_COMMON_PLATFORM_WIN32_ERROR_H_
