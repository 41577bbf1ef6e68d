#ifndef QV_COMMON_PROGRAM_PROGRAM_MAIN_H_
#define QV_COMMON_PROGRAM_PROGRAM_MAIN_H_

#include <functional>
#include <memory>
#include <string_view>

#include "common/screen/console.h"
#include "common/platform/file_system.h"
#include "common/platform/keyboard.h"

namespace qv {

// What both programs' main does around their run: a full disk and a closed pipe come back
// as errors instead of signals; the settings are read (a bad one ends the program with a
// line on standard error and kEnvironmentErrorExitStatus); the real keyboard, display and
// file services of the current directory are made; then `run` is called with them and its
// result returned. A RunTimeError that escapes `run` (the kit's directory cannot be opened,
// or the run lets one through) ends in the fatal error report of `program` ("QVVERIFY").
int RunProgramMain(std::string_view program,
                   const std::function<int(Console& console, FileSystem& files)>& run);

// The platform-free part of RunProgramMain, which each platform's calls after its own
// set-up: the settings, the display, then `run` with `keyboard` and the file services that
// `open_files` makes, and the fatal error report.
int RunProgramWith(std::string_view program, Keyboard& keyboard,
                   const std::function<std::unique_ptr<FileSystem>()>& open_files,
                   const std::function<int(Console& console, FileSystem& files)>& run);

}  // namespace qv

#endif  // QV_COMMON_PROGRAM_PROGRAM_MAIN_H_
