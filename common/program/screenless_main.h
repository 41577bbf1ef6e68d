#ifndef QV_COMMON_PROGRAM_SCREENLESS_MAIN_H_
#define QV_COMMON_PROGRAM_SCREENLESS_MAIN_H_

#include <functional>
#include <memory>
#include <string_view>

#include "common/platform/file_system.h"

namespace qv {

// The exit status of a screenless run that could not be done (the kit's directory cannot
// be opened): as a usage error's, so that a script tells it from an answer.
inline constexpr int kScreenlessFailureExitStatus = 2;

// What a program's main does around a run that shows no screen and reads no key (the
// verifier's audit): a full disk and a closed pipe come back as errors instead of signals;
// the file services of the current directory are made; then `run` is called with them and
// its result returned. No setting is read and no display made. A RunTimeError that escapes
// ends with one line on standard error, "PROGRAM: TEXT" (`program` in lower case), and
// kScreenlessFailureExitStatus.
int RunScreenlessMain(std::string_view program, const std::function<int(FileSystem& files)>& run);

// The platform-free part of RunScreenlessMain, which each platform's calls after its own
// set-up.
int RunScreenlessWith(std::string_view program,
                      const std::function<std::unique_ptr<FileSystem>()>& open_files,
                      const std::function<int(FileSystem& files)>& run);

}  // namespace qv

#endif  // QV_COMMON_PROGRAM_SCREENLESS_MAIN_H_
