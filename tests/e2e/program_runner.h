#ifndef QV_TESTS_E2E_PROGRAM_RUNNER_H_
#define QV_TESTS_E2E_PROGRAM_RUNNER_H_

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/real_files.h"
#include "tests/support/temp_directory.h"

namespace qv::e2e {

// How to start a program under test. The environment holds PATH and `env` only, so the
// tester's own settings (TERM, QV_*) never leak in.
struct RunOptions {
  std::vector<std::string> env;         // "NAME=value"
  bool unprivileged = false;            // run as user and group 65534 (through setpriv as root)
  std::optional<long> file_size_limit;  // RLIMIT_FSIZE in bytes
  std::string input;                    // standard input; empty means /dev/null
  // Standard input a pipe that nothing is written to and that stays open until the program
  // ends, as an interpreter's input is when a parent started it with one (`input` unused).
  // This and the time limit are the POSIX runner's; the Windows one has neither.
  bool input_stays_open = false;
  int time_limit_seconds = 60;    // RunProgram kills it then: a hang fails on the result
  std::vector<std::string> args;  // the arguments after the program's name
  // A pseudo terminal's program end: when set, standard input and output are it, and it is
  // the controlling terminal of the program's own session (StartProgram only).
  int terminal = -1;
  // With `terminal`: a process group of its own in the tester's session instead, which a
  // stop signal stops (the group of a session of its own would be orphaned, and a stop
  // discarded).
  bool stoppable = false;
};

// Options with one more environment setting.
inline RunOptions Env(std::string setting) {
  RunOptions options;
  options.env.push_back(std::move(setting));
  return options;
}

struct RunResult {
  int exit_status = -1;  // -1 when ended by a signal
  int signal = 0;
  long max_rss_kb = 0;  // the program's peak resident memory
  std::string out, err;
};

// The command that starts `binary`: in a cross build a program built for the tests' machine
// runs under the emulator that runs the tests (no binfmt_misc needed), and a script or a
// tool of the build machine as it is.
std::vector<std::string> ProgramCommand(const std::string& binary);

// Runs `binary` with `dir` as its current directory and waits for it (at most its time limit).
RunResult RunProgram(const std::string& binary, const std::string& dir,
                     const RunOptions& options = {});

// Starts `binary` without waiting, output discarded; returns its pid.
pid_t StartProgram(const std::string& binary, const std::string& dir,
                   const RunOptions& options = {});

// Waits for a started program; returns its result (output empty).
RunResult WaitProgram(pid_t pid);

using qv::testing::TempDir;

using qv::testing::Exists;
using qv::testing::Mode;
using qv::testing::ReadFile;
using qv::testing::WriteFile;

// Assembles a demonstration kit in `dir` with the built programs.
void AssembleKit(const std::string& dir);

// The built programs and tools.
std::string VerifierBinary();
std::string DefinerBinary();

}  // namespace qv::e2e

#endif  // QV_TESTS_E2E_PROGRAM_RUNNER_H_
