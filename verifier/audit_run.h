#ifndef QV_VERIFIER_AUDIT_RUN_H_
#define QV_VERIFIER_AUDIT_RUN_H_

#include <cstdio>
#include <optional>
#include <span>
#include <string_view>

#include "common/platform/file_system.h"
#include "common/platform/sha256.h"
#include "verifier/distribution_manifest.h"
#include "verifier/stored_digests.h"

namespace qv {

enum class AuditFormat { kText, kJson };

// The audit's options: "--audit" alone for the text, with "--json" (before or after it)
// for the JSON document. Nothing for any other arguments, which are a usage error.
std::optional<AuditFormat> AuditFormatOf(std::span<const std::string_view> arguments);

// What the audit touches; main builds the real ones, tests pass doubles.
struct AuditPlatform {
  FileSystem& files;
  Sha256& sha;
  std::FILE* out;          // the report
  std::FILE* diagnostics;  // the audit's own failures
};

// Audits every file of `manifest`, in its order up to the end entry (AuditFile), against
// the digests of `digests` (a digest table, one line per file entry), and writes the
// report to `out`: a line per file as it is audited (AuditLine), or the JSON document once
// all are (AuditJson). Changes no file and reads no key. Returns the exit status: 0 when
// every file is ok, 1 when any is not, 2 when the report could not be written.
int RunAudit(AuditPlatform& platform, DistributionManifest& manifest, AuditFormat format,
             std::string_view digests = kStoredDigests);

}  // namespace qv

#endif  // QV_VERIFIER_AUDIT_RUN_H_
