#ifndef QV_VERIFIER_VERIFICATION_RUN_H_
#define QV_VERIFIER_VERIFICATION_RUN_H_

#include <cstdio>
#include <string>

#include "common/platform/command_interpreter.h"
#include "common/platform/file_system.h"
#include "common/screen/console.h"
#include "verifier/distribution_manifest.h"

namespace qv {

// What the verification run touches; main builds the real ones, tests pass doubles.
struct VerifierPlatform {
  FileSystem& files;
  CommandInterpreter& commands;
  Console& console;
  std::FILE* report_screen;    // where the fatal error report goes (standard output)
  std::FILE* diagnostics;      // standard error: which files are at fault, and why
  std::string directory = "";  // the directory it runs in, as its diagnostics name it; may be ""
};

// The whole life of qvverify: screen set-up, header, verification walk, marking walk or
// failure texts, marker write, key wait. Returns the exit status: 0, or the fatal error
// report's status when the screen set-up fails.
int RunVerification(VerifierPlatform& platform, DistributionManifest& manifest);

}  // namespace qv

#endif  // QV_VERIFIER_VERIFICATION_RUN_H_
