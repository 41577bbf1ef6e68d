#include "common/runtime/error_trap.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace qv {
namespace {

// The verifier's two trap phases: a failure is passed over by the start-up trap, recorded
// by the missing-file trap, and in both the run goes on with the next operation.
TEST(ResumeNextTrapTest, PhasesDecideWhatAFailureDoes) {
  std::vector<std::string> done;
  std::vector<ErrorCode> passed_over;
  int missing = 0;
  ResumeNextTrap trap([&](const RunTimeError& e) { passed_over.push_back(e.code()); });
  trap([&] { throw RunTimeError(ErrorCode::kIllegalFunctionCall); });
  trap([&] { done.push_back("header"); });
  EXPECT_EQ(passed_over, std::vector<ErrorCode>{ErrorCode::kIllegalFunctionCall});

  // From here on a failure is the missing-file trap's alone.
  trap.Install([&](const RunTimeError& e) {
    EXPECT_EQ(e.code(), ErrorCode::kFileNotFound);
    ++missing;
  });
  trap([&] {
    throw RunTimeError(ErrorCode::kFileNotFound);
    done.push_back("never");
  });
  trap([&] { done.push_back("close"); });
  EXPECT_EQ(missing, 1);
  EXPECT_EQ(passed_over.size(), 1u);
  EXPECT_EQ(done, (std::vector<std::string>{"header", "close"}));
}

TEST(ResumeNextTrapTest, LackOfMemoryIsARunTimeError) {
  std::optional<ErrorCode> caught;
  ResumeNextTrap trap([&](const RunTimeError& e) { caught = e.code(); });
  trap([] { throw std::bad_alloc(); });
  EXPECT_EQ(caught, ErrorCode::kOutOfMemory);
}

TEST(RunTimeErrorTest, NumbersTextsAndTheSystemsErrors) {
  struct Case {
    int err;
    int number;
    const char* text;
  };
  for (const Case& c :
       {Case{ENOENT, 53, "File not found"}, Case{EACCES, 70, "Permission denied"},
        Case{ENOSPC, 61, "Disk full"},
#ifdef EDQUOT  // not every C library has it
        Case{EDQUOT, 61, "Disk full"},
#endif
        Case{EFBIG, 61, "Disk full"}, Case{EISDIR, 75, "Path/File access error"},
        Case{ELOOP, 75, "Path/File access error"}, Case{EMFILE, 67, "Too many files"}}) {
    SCOPED_TRACE(c.err);
    const RunTimeError e = ErrorFromErrno(c.err, "qvsprdef.new");
    EXPECT_EQ(e.number(), c.number);
    EXPECT_EQ(e.text(), c.text);
    EXPECT_EQ(std::string(e.what()).rfind(
                  std::to_string(c.number) + " " + c.text + ": qvsprdef.new: ", 0),
              0u);
  }
  EXPECT_EQ(RunTimeError(ErrorCode::kInputPastEndOfFile).what(),
            std::string("62 Input past end of file"));
  EXPECT_EQ(RunTimeError(ErrorCode::kOverflow).text(), "Overflow");
  EXPECT_EQ(RunTimeError(ErrorCode::kIllegalFunctionCall).text(), "Illegal function call");
}

}  // namespace
}  // namespace qv
