// qvverify: the installation verifier, run in the kit's directory.

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "common/command_interpreter.h"
#include "common/console.h"
#include "common/fatal_error_report.h"
#include "common/file_system.h"
#include "common/keyboard.h"
#include "common/program_environment.h"
#include "common/run_time_error.h"
#include "verifier/verification_run.h"

int main() {
  // A full disk or a closed pipe must come back as an error, not end the program.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);

  auto environment = qv::ReadProgramEnvironment();
  if (!environment.ok()) {
    std::fprintf(stderr, "qvverify: %s\n", environment.error.c_str());
    return qv::kEnvironmentErrorExitStatus;
  }
  auto keyboard = qv::NewPosixKeyboard(0);
  qv::Display display(environment.start_mode);
  qv::Console console(display, *environment.sink, *keyboard);
  try {
    auto files = qv::NewPosixFileSystem();
    auto commands = qv::NewPosixAttribCommand();
    qv::VerifierPlatform platform{*files, *commands, console, stdout, stderr};
    qv::DistributionManifest manifest;
    return qv::RunVerification(platform, manifest);
  } catch (const qv::RunTimeError& error) {
    // Only the kit's directory itself can fail before the run's traps exist.
    console.End();
    qv::ReportFatalError(stdout, stderr, *keyboard, "QVVERIFY", "verifier/start", error);
    return qv::kFatalErrorExitStatus;
  }
}
