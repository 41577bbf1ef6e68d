#ifndef QV_COMMON_PROGRAM_PROGRAM_ARGUMENTS_H_
#define QV_COMMON_PROGRAM_PROGRAM_ARGUMENTS_H_

#include <string>
#include <vector>

namespace qv {

// The program's arguments after its name, as UTF-8 text. On Windows they are taken from the
// command line's wide text, not from `argv`, which holds them in the ANSI code page: a file
// name keeps every character, whatever the code page can spell.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace qv

#endif  // QV_COMMON_PROGRAM_PROGRAM_ARGUMENTS_H_
