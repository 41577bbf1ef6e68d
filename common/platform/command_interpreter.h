#ifndef QV_COMMON_PLATFORM_COMMAND_INTERPRETER_H_
#define QV_COMMON_PLATFORM_COMMAND_INTERPRETER_H_

#include <memory>
#include <string_view>

namespace qv {

class FileSystem;

// Runs DOS command lines, as the programs hand them to the command interpreter.
class CommandInterpreter {
 public:
  CommandInterpreter() = default;
  CommandInterpreter(const CommandInterpreter&) = delete;
  CommandInterpreter& operator=(const CommandInterpreter&) = delete;
  virtual ~CommandInterpreter() = default;

  // Runs `command_line`. Only a command that cannot be started throws RunTimeError; what
  // the command itself achieves or reports is never looked at.
  virtual void Run(std::string_view command_line) = 0;
};

// Carries out "attrib +r NAME" and "attrib -r NAME" in the current directory without a
// shell and without any program: "+r" makes NAME read-only, "-r" lets its owner write it
// again. NAME is matched without regard to case and must be a plain name; a link (a
// symbolic link, a junction) is never followed nor changed, and a file with more than one
// name (a hard link) is not changed, so nothing outside the directory changes through it.
// A command line of any other form cannot be started (53 "File not found", as a missing
// program). A command that this interpreter has already carried out, for the same NAME
// and the same way, with nothing given the other way since, is taken as done without a
// second look. Each platform's attribute command file defines it.
std::unique_ptr<CommandInterpreter> NewAttribCommand();

}  // namespace qv

#endif  // QV_COMMON_PLATFORM_COMMAND_INTERPRETER_H_
