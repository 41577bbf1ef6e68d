/*
 * Reads the audit's options and runs the audit from the first manifest entry to the end entry.
 * Each entry is paired with its stored digest, audited, and then either printed at once or kept
 * until the JSON document can be built. The exit status comes from the outcome of all files and
 * from whether the report reached its stream.
 */
#include "verifier/audit_run.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "verifier/audit_report.h"

namespace qv {

std::optional<AuditFormat> AuditFormatOf(std::span<const std::string_view> arguments) {
  bool audit = false, json = false;
  for (const std::string_view argument : arguments) {
    if (argument == "--audit" && !audit) {
      audit = true;
    } else if (argument == "--json" && !json) {
      json = true;
    } else {
      return std::nullopt;
    }
  }
  if (!audit) return std::nullopt;
  return json ? AuditFormat::kJson : AuditFormat::kText;
}

int RunAudit(AuditPlatform& platform, DistributionManifest& manifest, AuditFormat format,
             std::string_view digests) {
  bool sound = true;
  std::vector<FileAudit> audits;  // for the JSON document, which begins with the outcome
  // Counts entries in step with the manifest, as a digest is found by its position, not by name.
  std::size_t index = 0;
  for (ManifestEntry entry = manifest.Next(); entry.name != kEndEntryName;
       entry = manifest.Next(), ++index) {
    FileAudit audit =
        AuditFile(platform.files, platform.sha, entry, StoredDigestOf(index, digests));
    // Must come before the record is moved into `audits` below.
    sound = sound && audit.status == AuditStatus::kOk;
    if (format == AuditFormat::kText) {
      std::fprintf(platform.out, "%s\n", AuditLine(audit).c_str());
    } else {
      audits.push_back(std::move(audit));
    }
  }
  if (format == AuditFormat::kJson) std::fputs(AuditJson(audits).c_str(), platform.out);
  // The flush brings out errors still hidden by buffering; ferror also catches an earlier failed
  // write.
  if (std::fflush(platform.out) != 0 || std::ferror(platform.out)) {
    // Saved first, as the fprintf may change errno.
    const int error = errno;
    std::fprintf(platform.diagnostics, "qvverify: the audit could not be written (%s)\n",
                 std::strerror(error));
    return 2;
  }
  return sound ? 0 : 1;
}

}  // namespace qv
