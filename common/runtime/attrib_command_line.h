#ifndef QV_COMMON_RUNTIME_ATTRIB_COMMAND_LINE_H_
#define QV_COMMON_RUNTIME_ATTRIB_COMMAND_LINE_H_

#include <string_view>

namespace qv {

// The two command lines the programs hand to the attribute command.
struct AttribCommandLine {
  bool read_only;         // "attrib +r NAME"; else "attrib -r NAME"
  std::string_view name;  // NAME, as given
};

// Takes apart "attrib +r NAME" or "attrib -r NAME" (the word and the switch in any case).
// Throws RunTimeError 53 "File not found", as for a missing program, for a line of any
// other form.
AttribCommandLine ParseAttribCommandLine(std::string_view command_line);

}  // namespace qv

#endif  // QV_COMMON_RUNTIME_ATTRIB_COMMAND_LINE_H_
