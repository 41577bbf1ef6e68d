#ifndef QV_COMMON_PROGRAM_PROGRAM_PLATFORM_H_
#define QV_COMMON_PROGRAM_PROGRAM_PLATFORM_H_

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/platform/command_interpreter.h"
#include "common/platform/file_system.h"
#include "common/platform/keyboard.h"
#include "common/platform/terminal_device.h"

namespace qv {

// The value of an environment variable, or nothing when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// Every seam through which a program touches the outside world, made in one place: each
// platform's program main makes the real ones (NewSystemPlatform), a test makes doubles.
// The program's set-up builds the display's sinks from these and hands the rest down to
// the run; nothing below reaches the system by another way.
struct ProgramPlatform {
  std::unique_ptr<Keyboard> keyboard;            // standard input
  std::unique_ptr<TerminalDevice> terminal;      // standard output, for the terminal view
  std::unique_ptr<CommandInterpreter> commands;  // the attribute command
  // The file services of the current directory, opened when the run starts: the directory
  // may refuse, and that failure is the run's, ended by its fatal error report.
  std::function<std::unique_ptr<FileSystem>()> open_files;
  EnvironmentLookup environment;     // the process's environment variables
  std::FILE* out = nullptr;          // standard output: the plain view, the fatal error report
  std::FILE* diagnostics = nullptr;  // standard error: causes, a bad setting, lost snapshots
  // What keeps `diagnostics` going when the platform made a stream of its own for it (on
  // Windows, for a console, which then shows the text in every character); it ends the
  // stream, with all written shown, when it goes. Null for the process's own stream.
  std::shared_ptr<void> diagnostics_stream;
};

// The real seams of the system the program is built for, on the process's standard
// streams. Defined by each platform's program main, the one place that picks a platform.
ProgramPlatform NewSystemPlatform();

// The process's environment variable `name`, as UTF-8 text; each platform's environment
// file defines it.
std::optional<std::string> ProcessEnvironmentVariable(const char* name);

}  // namespace qv

#endif  // QV_COMMON_PROGRAM_PROGRAM_PLATFORM_H_
