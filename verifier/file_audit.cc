/*
 * Compares one file with its manifest entry in steps, the look, the open, the length and the
 * content, and returns at the first step that settles the status. The result is filled in on the
 * way, so an early return leaves the later fields empty. The hasher is the caller's and serves one
 * file after another, so a path that has fed it must call Finish before it returns.
 */
#include "verifier/file_audit.h"

#include <algorithm>
#include <array>
#include <memory>

#include "common/runtime/run_time_error.h"

namespace qv {
namespace {

// The read chunk: large enough that the system calls cost little beside the hashing.
constexpr std::size_t kChunk = 1 << 16;

// What `name` is now, or nothing when it cannot be looked at.
std::optional<FileInfo> LookAt(FileSystem& files, std::string_view name) {
  // An absent file and a failed look give the same empty result, so a caller cannot take it as
  // proof that the file is gone.
  try {
    return files.Stat(name);
  } catch (const RunTimeError&) {
    return std::nullopt;
  }
}

}  // namespace

std::string_view StatusText(AuditStatus status) {
  switch (status) {
    case AuditStatus::kOk:
      return "ok";
    case AuditStatus::kMissing:
      return "missing";
    case AuditStatus::kWrongLength:
      return "wrong length";
    case AuditStatus::kDifferentContent:
      return "different content";
    case AuditStatus::kNotARegularFile:
      return "not a regular file";
    case AuditStatus::kUnreadable:
      return "unreadable";
  }
  return "unreadable";
}

FileAudit AuditFile(FileSystem& files, Sha256& sha, const ManifestEntry& entry,
                    std::optional<std::string> expected_sha256) {
  FileAudit audit{entry.name,
                  AuditStatus::kOk,
                  entry.size,
                  std::nullopt,
                  std::move(expected_sha256),
                  std::nullopt,
                  {}};
  // Keeps what was found before the failure, such as a length already measured.
  auto unreadable = [&](const RunTimeError& error) {
    audit.status = AuditStatus::kUnreadable;
    audit.failure = error.what();
    return audit;
  };

  std::optional<FileInfo> info;
  try {
    info = files.Stat(entry.name);
  } catch (const RunTimeError& error) {
    return unreadable(error);
  }
  if (!info) {
    audit.status = AuditStatus::kMissing;
    return audit;
  }
  if (!info->regular) {
    audit.status = AuditStatus::kNotARegularFile;
    return audit;
  }

  std::unique_ptr<InputFile> file;
  try {
    file = files.OpenInput(entry.name);
  } catch (const RunTimeError& error) {
    // Gone or replaced between the look and the open: told as what it is now.
    const std::optional<FileInfo> now = LookAt(files, entry.name);
    // An empty look is not enough for missing; the open itself must also have said that the file
    // was not found.
    if (error.code() == ErrorCode::kFileNotFound && !now) {
      audit.status = AuditStatus::kMissing;
      return audit;
    }
    if (now && !now->regular) {
      audit.status = AuditStatus::kNotARegularFile;
      return audit;
    }
    return unreadable(error);
  }

  try {
    audit.length = file->Length();
    if (*audit.length != entry.size) {
      audit.status = AuditStatus::kWrongLength;
      return audit;
    }
    std::array<char, kChunk> chunk;
    std::int64_t read = 0;
    for (;;) {
      // Up to one byte past the expected length, to tell a file that grew while it was read.
      const std::size_t want = static_cast<std::size_t>(
          std::min<std::int64_t>(static_cast<std::int64_t>(chunk.size()), entry.size + 1 - read));
      // read is at most entry.size here, so want is at least 1 and a count of 0 means the end of
      // the file. For 100000 bytes the requests are 65536, 34465 and, once 34464 have come, 1.
      const std::size_t n = file->Read(std::span<char>(chunk.data(), want));
      if (n == 0) break;
      sha.Update(std::span<const char>(chunk.data(), n));
      read += static_cast<std::int64_t>(n);
      if (read > entry.size) break;
    }
    file->Close();
    // Finished before the count is checked, so that a wrong length also leaves the hasher ready
    // for the next file.
    const Sha256Digest digest = sha.Finish();
    if (read != entry.size) {
      const std::optional<FileInfo> now = LookAt(files, entry.name);
      // Reading stops one byte past the expected length, so read understates a file that grew:
      // with 100 expected and 5000 there now, read is 101 and 5000 is told. A present length equal
      // to the expected one would contradict the status, so read is told then.
      audit.length = now && now->regular && now->length != entry.size ? now->length : read;
      audit.status = AuditStatus::kWrongLength;
      return audit;
    }
    audit.sha256 = HexDigest(digest);
  } catch (const RunTimeError& error) {
    file->Close();
    try {
      // A second failure here is dropped, so that the first one is reported.
      sha.Finish();  // the next file starts afresh
    } catch (const RunTimeError&) {
    }
    return unreadable(error);
  }
  // Without an expected digest the status stays ok, and sha256 still tells what was read.
  if (audit.expected_sha256 && *audit.expected_sha256 != *audit.sha256) {
    audit.status = AuditStatus::kDifferentContent;
  }
  return audit;
}

}  // namespace qv
