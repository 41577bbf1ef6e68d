#ifndef QV_COMMON_PROGRAM_FATAL_ERROR_REPORT_H_
#define QV_COMMON_PROGRAM_FATAL_ERROR_REPORT_H_

#include <cstdio>
#include <string>
#include <string_view>

#include "common/platform/keyboard.h"
#include "common/runtime/run_time_error.h"

namespace qv {

// The exit status after a fatal error report (every other end of both programs is 0).
inline constexpr int kFatalErrorExitStatus = 1;

// The "address" of a place in the program: two groups of four upper-case hexadecimal
// digits joined by ":", derived from the place's name alone, so the same source gives the
// same address in every build.
std::string PlaceAddress(std::string_view place);

// Ends a program on a failure that no trap catches: writes to `screen` a line end, the
// error's text, " in module ", `program`, " at address ", the place's address, a line
// end, then "Hit any key to return to system", takes one key from `keyboard` and writes a
// line end. The real cause (the error's number, text and context) goes to `diagnostics`.
void ReportFatalError(std::FILE* screen, std::FILE* diagnostics, Keyboard& keyboard,
                      std::string_view program, std::string_view place, const RunTimeError& error);

}  // namespace qv

#endif  // QV_COMMON_PROGRAM_FATAL_ERROR_REPORT_H_
