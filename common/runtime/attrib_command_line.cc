/*
 * Matches a line against two fixed prefixes and returns the rest as a view into the caller's text,
 * which must outlive the result.
 */
#include "common/runtime/attrib_command_line.h"

#include <string>

#include "common/runtime/ascii_case.h"
#include "common/runtime/run_time_error.h"

namespace qv {

AttribCommandLine ParseAttribCommandLine(std::string_view command_line) {
  constexpr std::string_view kSet = "attrib +r ", kClear = "attrib -r ";
  const bool set = StartsWithIgnoringAsciiCase(command_line, kSet);
  if (set || StartsWithIgnoringAsciiCase(command_line, kClear)) {
    // Both prefixes are ten characters long, so one length cuts either.
    return {set, command_line.substr(kSet.size())};
  }
  throw RunTimeError(ErrorCode::kFileNotFound, "no such command: " + std::string(command_line));
}

}  // namespace qv
