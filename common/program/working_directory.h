#ifndef QV_COMMON_PROGRAM_WORKING_DIRECTORY_H_
#define QV_COMMON_PROGRAM_WORKING_DIRECTORY_H_

#include <string>

namespace qv {

// The full name of the process's current directory in UTF-8, as the system writes it, for a
// diagnostic that must say which directory it means. Empty when the system cannot tell it
// (the directory was removed, or its name is too long).
std::string WorkingDirectoryName();

}  // namespace qv

#endif  // QV_COMMON_PROGRAM_WORKING_DIRECTORY_H_
