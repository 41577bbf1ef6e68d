#ifndef QV_VERIFIER_FILE_AUDIT_H_
#define QV_VERIFIER_FILE_AUDIT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/platform/file_system.h"
#include "common/platform/sha256.h"
#include "verifier/distribution_manifest.h"

namespace qv {

enum class AuditStatus {
  kOk,
  kMissing,
  kWrongLength,
  kDifferentContent,
  kNotARegularFile,
  kUnreadable,
};

// "ok", "missing", "wrong length", "different content", "not a regular file", "unreadable".
std::string_view StatusText(AuditStatus status);

// What the audit found of one file of the manifest.
struct FileAudit {
  std::string name;  // as the manifest stores it
  AuditStatus status = AuditStatus::kOk;
  std::int64_t expected_length = 0;
  std::optional<std::int64_t> length;          // nothing when there is no file to measure
  std::optional<std::string> expected_sha256;  // nothing where the kit carries no digest
  std::optional<std::string> sha256;           // of the content, when it was read whole
  std::string failure;                         // for unreadable: the run-time error's text
};

// Audits the file of `entry` among `files` (names matched as the verification walk matches
// them): present, a regular file, its length, then its content read in fixed chunks and
// hashed with `sha`, compared with `expected_sha256` where there is one. Only a file of
// the expected length is read, and never more than one byte past that length, so a file
// that grows without end cannot hold the audit; a file whose length changes while it is
// read has the wrong length. Opens nothing but this file, for reading, and changes
// nothing. Never throws a RunTimeError: a failure is the status unreadable.
FileAudit AuditFile(FileSystem& files, Sha256& sha, const ManifestEntry& entry,
                    std::optional<std::string> expected_sha256);

}  // namespace qv

#endif  // QV_VERIFIER_FILE_AUDIT_H_
