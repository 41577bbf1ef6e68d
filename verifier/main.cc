// qvverify: the installation verifier, run in the kit's directory. Without arguments it is
// the learner's verification; "--audit" (with "--json") is the audit a script reads.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform/sha256.h"
#include "common/program/program_main.h"
#include "common/program/screenless_main.h"
#include "common/program/working_directory.h"
#include "verifier/audit_run.h"
#include "verifier/verification_run.h"

int main(int argc, char** argv) {
  if (argc <= 1) {
    return qv::RunProgramMain(
        "QVVERIFY", [](qv::Console& console, qv::FileSystem& files, qv::ProgramPlatform& system) {
          // The directory's name, for a report of a run in the wrong one.
          qv::VerifierPlatform platform{files,      *system.commands,   console,
                                        system.out, system.diagnostics, qv::WorkingDirectoryName()};
          qv::DistributionManifest manifest;
          return qv::RunVerification(platform, manifest);
        });
  }
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const std::optional<qv::AuditFormat> format = qv::AuditFormatOf(arguments);
  if (!format) {
    std::fputs("usage: qvverify [--audit [--json]]\n", stderr);
    return 2;
  }
  return qv::RunScreenlessMain("QVVERIFY", [&](qv::FileSystem& files, qv::ProgramPlatform& system) {
    auto sha = qv::NewSha256();
    qv::AuditPlatform platform{files, *sha, system.out, system.diagnostics};
    qv::DistributionManifest manifest;
    return qv::RunAudit(platform, manifest, *format);
  });
}
