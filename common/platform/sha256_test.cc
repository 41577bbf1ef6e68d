/*
 * Checks the platform's SHA-256 against published digests, then checks that cutting a message into
 * pieces leaves its digest unchanged. Both tests put several messages through one hasher, so they
 * also fail if Finish leaves anything of the last message behind.
 */
#include "common/platform/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

std::string DigestOf(Sha256& sha, std::string_view message) {
  sha.Update(message);
  return HexDigest(sha.Finish());
}

// The test vectors of FIPS 180-2's examples and NIST's byte-oriented ones.
TEST(Sha256Test, TheStandardsVectors) {
  const auto sha = NewSha256();
  struct Case {
    std::string message;
    const char* digest;
  };
  for (const Case& c : {
           Case{"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
           Case{"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
           Case{"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
           Case{std::string(1000000, 'a'),
                "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
       }) {
    SCOPED_TRACE(c.message.substr(0, 20));
    EXPECT_EQ(DigestOf(*sha, c.message), c.digest);  // Finish starts the next message afresh
  }
}

TEST(Sha256Test, PiecesOfAnySizeMakeTheSameDigest) {
  const auto whole = NewSha256(), pieces = NewSha256();
  std::string message;
  // The i / 255 term keeps the bytes from repeating every 256: byte 0 is 0, byte 256 is 1793 cut
  // to 1.
  for (int i = 0; i < 5000; ++i) message += static_cast<char>(i * 7 + i / 255);
  const std::string want = DigestOf(*whole, message);
  // Sizes just below, at and above SHA-256's 64-byte block, and the two extremes.
  for (const std::size_t step :
       {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65}, std::size_t{4096}}) {
    SCOPED_TRACE(step);
    for (std::size_t at = 0; at < message.size(); at += step) {
      // substr shortens the last piece: at step 4096 the second has 904 bytes.
      pieces->Update(std::string_view(message).substr(at, step));
    }
    EXPECT_EQ(HexDigest(pieces->Finish()), want);
  }
}

}  // namespace
}  // namespace qv
