#ifndef QV_COMMON_PROGRAM_PROGRAM_MAIN_H_
#define QV_COMMON_PROGRAM_PROGRAM_MAIN_H_

#include <functional>
#include <string_view>

#include "common/platform/file_system.h"
#include "common/program/program_platform.h"
#include "common/screen/console.h"

namespace qv {

// A program's run: the console on the display, the opened file services of the current
// directory, and the platform for what else it needs (the attribute command, the standard
// streams). Returns the exit status.
using ProgramRun =
    std::function<int(Console& console, FileSystem& files, ProgramPlatform& platform)>;

// What both programs' main does around their run, the composition root: a full disk and a
// closed pipe come back as errors instead of signals; the real platform is made
// (NewSystemPlatform); then RunProgramWith.
int RunProgramMain(std::string_view program, const ProgramRun& run);

// The platform-free part of RunProgramMain, which each platform's calls after its own
// set-up: the settings are read (a bad one ends the program with a line on the platform's
// standard error and kEnvironmentErrorExitStatus); the display and its console are made;
// the file services are opened and `run` is called with them. A RunTimeError that escapes
// (the kit's directory cannot be opened, or the run lets one through) ends in the fatal
// error report of `program` ("QVVERIFY").
int RunProgramWith(std::string_view program, ProgramPlatform& platform, const ProgramRun& run);

}  // namespace qv

#endif  // QV_COMMON_PROGRAM_PROGRAM_MAIN_H_
