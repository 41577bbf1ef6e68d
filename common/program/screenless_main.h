#ifndef QV_COMMON_PROGRAM_SCREENLESS_MAIN_H_
#define QV_COMMON_PROGRAM_SCREENLESS_MAIN_H_

#include <functional>
#include <string_view>

#include "common/platform/file_system.h"
#include "common/program/program_platform.h"

namespace qv {

// The exit status of a screenless run that could not be done (the kit's directory cannot
// be opened): as a usage error's, so that a script tells it from an answer.
inline constexpr int kScreenlessFailureExitStatus = 2;

// A run that shows no screen and reads no key: the opened file services of the current
// directory, and the platform for its standard streams. Returns the exit status.
using ScreenlessRun = std::function<int(FileSystem& files, ProgramPlatform& platform)>;

// What a program's main does around a run that shows no screen and reads no key (the
// verifier's audit): a full disk and a closed pipe come back as errors instead of signals;
// the real platform is made (NewSystemPlatform); then RunScreenlessWith.
int RunScreenlessMain(std::string_view program, const ScreenlessRun& run);

// The platform-free part of RunScreenlessMain, which each platform's calls after its own
// set-up: the file services are opened and `run` is called with them, its result returned.
// No setting is read and no display made. A RunTimeError that escapes ends with one line
// on the platform's standard error, "PROGRAM: TEXT" (`program` in lower case), and
// kScreenlessFailureExitStatus.
int RunScreenlessWith(std::string_view program, ProgramPlatform& platform,
                      const ScreenlessRun& run);

}  // namespace qv

#endif  // QV_COMMON_PROGRAM_SCREENLESS_MAIN_H_
