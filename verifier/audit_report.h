#ifndef QV_VERIFIER_AUDIT_REPORT_H_
#define QV_VERIFIER_AUDIT_REPORT_H_

#include <string>
#include <vector>

#include "verifier/file_audit.h"

namespace qv {

// The audit's line for one file: "NAME: STATUS", and where the status is not ok what was
// expected and what was found, for example
//   game3.bas: wrong length: expected 8877 bytes, found 8878
// A file checked by its length alone, for want of a stored digest, says so:
//   qvcon.qv_: ok (by length alone)
std::string AuditLine(const FileAudit& audit);

// The audit as one JSON document, with a line end:
//   {"sound": true|false, "files": [{"name": NAME, "status": STATUS, "expected_length": N,
//    "length": N|null, "expected_sha256": HEX|null, "sha256": HEX|null}, ...]}
// in the order given; "sound" is true when every file is ok. The format is kept stable
// (docs/qvverify_audit.schema.json).
std::string AuditJson(const std::vector<FileAudit>& audits);

}  // namespace qv

#endif  // QV_VERIFIER_AUDIT_REPORT_H_
