#include <windows.h>

#include <memory>
#include <string>

#include "common/platform/command_interpreter.h"
#include "common/platform/win32_directory.h"
#include "common/platform/win32_read_only.h"
#include "common/runtime/attrib_command_line.h"
#include "common/runtime/attrib_commands_done.h"
#include "common/runtime/run_time_error.h"

namespace qv {
namespace {

class Win32AttribCommand : public CommandInterpreter {
 public:
  void Run(std::string_view command_line) override {
    const AttribCommandLine command = ParseAttribCommandLine(command_line);
    // Like the DOS command, a bad name is the command's own failure, which nobody examines.
    if (!Win32Directory::IsPlainName(command.name)) return;
    if (done_.Done(command)) return;
    done_.Record(command, SetReadOnly(dir_.Path(dir_.Resolve(command.name)), command.read_only));
  }

 private:
  Win32Directory dir_;
  AttribCommandsDone done_;
};

}  // namespace

// "+r" sets FILE_ATTRIBUTE_READONLY, "-r" clears it, on the entry itself; a reparse point
// counts as a link.
std::unique_ptr<CommandInterpreter> NewAttribCommand() {
  return std::make_unique<Win32AttribCommand>();
}

}  // namespace qv
