/*
 * Checks the parser from both sides: lines it must take apart, with the exact name left over, and
 * lines it must refuse with error 53 and the whole line in the context.
 */
#include "common/runtime/attrib_command_line.h"

#include <gtest/gtest.h>

#include <string>

#include "common/runtime/run_time_error.h"

namespace qv {
namespace {

// Just ten characters are cut off, so a second blank stays in the name and a second "-r" is itself
// the name.
TEST(AttribCommandLineTest, TakesTheSwitchInAnyCaseAndTheNameAsGiven) {
  const struct {
    std::string_view line;
    bool read_only;
    std::string_view name;
  } kCases[] = {
      {"attrib +r qvcon.qv_", true, "qvcon.qv_"},
      {"attrib -r qvcon.qv_", false, "qvcon.qv_"},
      {"ATTRIB +R QVCON.QV_", true, "QVCON.QV_"},
      {"Attrib -R QvCon.Qv_", false, "QvCon.Qv_"},
      {"attrib +r  two blanks, one kept", true, " two blanks, one kept"},
      {"attrib -r -r", false, "-r"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    const AttribCommandLine command = ParseAttribCommandLine(c.line);
    EXPECT_EQ(command.read_only, c.read_only);
    EXPECT_EQ(command.name, c.name);
  }
}

// Any other line is a command that does not exist, as the programs would meet it.
TEST(AttribCommandLineTest, AnyOtherLineIsFileNotFound) {
  // "attrib +r" fails for want of its closing blank; a tab or a doubled blank breaks the prefix
  // too.
  for (std::string_view line :
       {"", "attrib", "attrib +r", "attrib  +r name", "attrib +a name", "attrib r name",
        "attrib.exe +r name", "xattrib +r name", "attrib\t+r name", "del qvcon.qv_"}) {
    SCOPED_TRACE(line);
    try {
      ParseAttribCommandLine(line);
      // Reached only when the parser returns instead of throwing.
      ADD_FAILURE() << "taken apart";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.code(), ErrorCode::kFileNotFound);
      EXPECT_EQ(e.context(), "no such command: " + std::string(line));
    }
  }
}

}  // namespace
}  // namespace qv
