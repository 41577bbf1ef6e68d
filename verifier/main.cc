// qvverify: the installation verifier, run in the kit's directory.

#include <cstdio>

#include "common/platform/command_interpreter.h"
#include "common/program/program_main.h"
#include "verifier/verification_run.h"

int main() {
  return qv::RunProgramMain("QVVERIFY", [](qv::Console& console, qv::FileSystem& files) {
    auto commands = qv::NewAttribCommand();
    qv::VerifierPlatform platform{files, *commands, console, stdout, stderr};
    qv::DistributionManifest manifest;
    return qv::RunVerification(platform, manifest);
  });
}
