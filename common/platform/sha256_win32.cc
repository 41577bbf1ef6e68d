// SHA-256 by Windows' own provider (CNG, bcrypt.dll), so the programs need no DLL of ours.

#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <algorithm>
#include <string>

#include "common/platform/sha256.h"
#include "common/runtime/run_time_error.h"

namespace qv {
namespace {

RunTimeError CngError(const char* step, NTSTATUS status) {
  return RunTimeError(ErrorCode::kIllegalFunctionCall,
                      std::string("SHA-256: ") + step + " failed (NTSTATUS " +
                          std::to_string(static_cast<unsigned long>(status)) + ")");
}

class CngSha256 : public Sha256 {
 public:
  CngSha256() {
    if (const NTSTATUS s =
            BCryptOpenAlgorithmProvider(&algorithm_, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
        !BCRYPT_SUCCESS(s)) {
      algorithm_ = nullptr;
      throw CngError("BCryptOpenAlgorithmProvider", s);
    }
    try {
      Start();
    } catch (...) {
      BCryptCloseAlgorithmProvider(algorithm_, 0);
      throw;
    }
  }
  ~CngSha256() override {
    if (hash_) BCryptDestroyHash(hash_);
    BCryptCloseAlgorithmProvider(algorithm_, 0);
  }

  void Update(std::span<const char> bytes) override {
    // BCryptHashData takes at most 4 GiB at a time.
    while (!bytes.empty()) {
      const ULONG n = static_cast<ULONG>(std::min<std::size_t>(bytes.size(), 1u << 30));
      const NTSTATUS s =
          BCryptHashData(hash_, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())), n, 0);
      if (!BCRYPT_SUCCESS(s)) throw CngError("BCryptHashData", s);
      bytes = bytes.subspan(n);
    }
  }

  Sha256Digest Finish() override {
    Sha256Digest digest;
    const NTSTATUS s = BCryptFinishHash(hash_, digest.data(), digest.size(), 0);
    BCryptDestroyHash(hash_);
    hash_ = nullptr;
    if (!BCRYPT_SUCCESS(s)) throw CngError("BCryptFinishHash", s);
    Start();
    return digest;
  }

 private:
  // A finished hash cannot take more bytes: each message gets a hash object of its own,
  // whose memory CNG manages.
  void Start() {
    if (const NTSTATUS s = BCryptCreateHash(algorithm_, &hash_, nullptr, 0, nullptr, 0, 0);
        !BCRYPT_SUCCESS(s)) {
      hash_ = nullptr;
      throw CngError("BCryptCreateHash", s);
    }
  }

  BCRYPT_ALG_HANDLE algorithm_ = nullptr;
  BCRYPT_HASH_HANDLE hash_ = nullptr;
};

}  // namespace

std::unique_ptr<Sha256> NewSha256() { return std::make_unique<CngSha256>(); }

}  // namespace qv
