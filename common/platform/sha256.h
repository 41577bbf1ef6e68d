#ifndef QV_COMMON_PLATFORM_SHA256_H_
#define QV_COMMON_PLATFORM_SHA256_H_

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace qv {

// A SHA-256 digest, as 32 bytes.
using Sha256Digest = std::array<std::uint8_t, 32>;

// SHA-256 of a stream of bytes, computed by the system's maintained implementation (a
// library on POSIX systems, the system's own provider on Windows), never by ours.
class Sha256 {
 public:
  Sha256() = default;
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  virtual ~Sha256() = default;

  // Adds `bytes` to the message.
  virtual void Update(std::span<const char> bytes) = 0;

  // The digest of everything added since the start or the last Finish, after which the
  // message is empty again.
  virtual Sha256Digest Finish() = 0;
};

// Throws RunTimeError when the system cannot provide SHA-256 (Windows without it).
std::unique_ptr<Sha256> NewSha256();

// The digest as 64 lower-case hexadecimal digits.
std::string HexDigest(const Sha256Digest& digest);

}  // namespace qv

#endif  // QV_COMMON_PLATFORM_SHA256_H_
