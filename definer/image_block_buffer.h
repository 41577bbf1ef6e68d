#ifndef QV_DEFINER_IMAGE_BLOCK_BUFFER_H_
#define QV_DEFINER_IMAGE_BLOCK_BUFFER_H_

#include <array>
#include <cstddef>
#include <cstdint>

namespace qv {

// The buffer that receives one captured image block: 169 signed 32-bit values, least
// significant byte first. Bytes after the block are 0.
inline constexpr std::size_t kImageBufferBytes = 676;

using ImageBlockBuffer = std::array<std::uint8_t, kImageBufferBytes>;

}  // namespace qv

#endif  // QV_DEFINER_IMAGE_BLOCK_BUFFER_H_
