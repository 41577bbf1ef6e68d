// SHA-256 by nettle: small, maintained, and linked into the release programs statically.

#include <nettle/sha2.h>

#include "common/platform/sha256.h"

namespace qv {
namespace {

class NettleSha256 : public Sha256 {
 public:
  NettleSha256() { sha256_init(&context_); }

  void Update(std::span<const char> bytes) override {
    sha256_update(&context_, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
  }

  Sha256Digest Finish() override {
    Sha256Digest digest;
    sha256_digest(&context_, digest.size(), digest.data());  // and starts afresh
    return digest;
  }

 private:
  sha256_ctx context_;
};

}  // namespace

std::unique_ptr<Sha256> NewSha256() { return std::make_unique<NettleSha256>(); }

}  // namespace qv
