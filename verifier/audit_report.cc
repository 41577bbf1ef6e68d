/*
 * Turns finished FileAudit records into report text, either one plain line for a file or one JSON
 * document for a whole run. It looks at no file itself: what it prints comes from the record's
 * status and fields. The text form words each status by itself, while the JSON form gives every
 * record the same keys and writes null for a value the audit did not get. The helpers keep no
 * state.
 */
#include "verifier/audit_report.h"

#include <cstdio>

namespace qv {
namespace {

std::string Bytes(std::int64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// A JSON string: the manifest's names are plain ASCII, but a control character or a quote
// is escaped all the same.
std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      // The backslash goes in first, so that `a"b` comes out as `"a\"b"`.
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Null keeps a length that was never learned apart from a real length of 0.
std::string JsonNumber(const std::optional<std::int64_t>& n) {
  return n ? std::to_string(*n) : "null";
}

std::string JsonText(const std::optional<std::string>& text) {
  return text ? JsonString(*text) : "null";
}

}  // namespace

// The result has no line end; RunAudit adds it when it prints the line.
std::string AuditLine(const FileAudit& audit) {
  std::string line = audit.name + ": " + std::string(StatusText(audit.status));
  const std::string expected = Bytes(audit.expected_length);
  switch (audit.status) {
    case AuditStatus::kOk:
      if (!audit.expected_sha256) line += " (by length alone)";
      break;
    case AuditStatus::kMissing:
      line += ": expected a file of " + expected + ", found none";
      break;
    case AuditStatus::kWrongLength:
      line += ": expected " + expected + ", found " + Bytes(audit.length.value_or(0));
      break;
    case AuditStatus::kDifferentContent:
      line += ": expected sha256 " + audit.expected_sha256.value_or("") + ", found " +
              audit.sha256.value_or("");
      break;
    case AuditStatus::kNotARegularFile:
      line += ": expected a file of " + expected + ", found a directory, link or device";
      break;
    case AuditStatus::kUnreadable:
      line += ": expected a file of " + expected + ", found one that cannot be read (" +
              audit.failure + ")";
      break;
  }
  return line;
}

std::string AuditJson(const std::vector<FileAudit>& audits) {
  // Worked out in a pass of its own, as the outcome is written ahead of the files. An empty list
  // counts as sound.
  bool sound = true;
  for (const FileAudit& audit : audits) sound = sound && audit.status == AuditStatus::kOk;
  std::string json = std::string("{\"sound\": ") + (sound ? "true" : "false") + ", \"files\": [";
  for (std::size_t i = 0; i < audits.size(); ++i) {
    const FileAudit& a = audits[i];
    // The separator goes before each entry but the first, so no comma trails the last one.
    json += i == 0 ? "\n  " : ",\n  ";
    json += "{\"name\": " + JsonString(a.name) +
            ", \"status\": " + JsonString(StatusText(a.status)) +
            ", \"expected_length\": " + std::to_string(a.expected_length) +
            ", \"length\": " + JsonNumber(a.length) +
            ", \"expected_sha256\": " + JsonText(a.expected_sha256) +
            ", \"sha256\": " + JsonText(a.sha256) + "}";
  }
  json += audits.empty() ? "]}\n" : "\n]}\n";
  return json;
}

}  // namespace qv
