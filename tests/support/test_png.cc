/*
 * Builds a PNG file in memory from a picture's samples, without compressing them. EncodePng writes
 * the signature and the header, palette and transparency chunks, then lays the pixels out as
 * filtered rows, in one pass or seven, wraps them in a zlib stream and puts that in a single IDAT
 * chunk. The samples are taken as given, so `samples` must hold width * height * Channels()
 * values.
 */
#include "tests/support/test_png.h"

#include <algorithm>
#include <array>

namespace qv::testing {
namespace {

// The bitwise, reflected CRC-32 that PNG uses, with the register inverted at both ends. The bytes
// "IEND" alone give AE426082.
std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= static_cast<std::uint8_t>(c);
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

void PutBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift & 0xFF);
}

void Chunk(std::string& png, const char* type, const std::string& data) {
  // The length counts the data alone, while the CRC covers type and data. An empty chunk thus has
  // length 0 and a CRC of its four type letters.
  PutBigEndian(png, static_cast<std::uint32_t>(data.size()));
  const std::string body = type + data;
  png += body;
  PutBigEndian(png, Crc32(body));
}

// The filtered rows (filter 0) of the pixels at x = x0, x0 + dx, ... and y = y0, y0 + dy, ...
void AppendRows(const TestPicture& p, int x0, int y0, int dx, int dy, std::string& raw) {
  const int channels = p.Channels();
  for (int y = y0; y < p.height; y += dy) {
    // A pass without columns must not leave filter bytes behind: in a picture 4 wide, the second
    // interlace pass starts at x = 4 and adds nothing.
    if (x0 >= p.width) return;
    raw += '\0';
    int bits = 0, acc = 0;
    for (int x = x0; x < p.width; x += dx) {
      for (int c = 0; c < channels; ++c) {
        const std::uint16_t v =
            p.samples[(static_cast<std::size_t>(y) * p.width + x) * channels + c];
        if (p.bit_depth == 16) {
          raw += static_cast<char>(v >> 8);
          raw += static_cast<char>(v & 0xFF);
        } else if (p.bit_depth == 8) {
          raw += static_cast<char>(v);
        } else {
          // Packs the leftmost sample into the highest bits. Depths 1, 2 and 4 divide 8, so `bits`
          // meets 8 exactly; a sample beyond its depth would spill into its neighbour.
          acc = acc << p.bit_depth | v;
          bits += p.bit_depth;
          if (bits == 8) raw += static_cast<char>(acc), bits = 0, acc = 0;
        }
      }
    }
    // Each row starts on a new byte, so a part-filled one is padded with low zeros: 1-bit samples
    // 1, 0, 1 give acc 5, written as 5 << 5 = A0.
    if (bits > 0) raw += static_cast<char>(acc << (8 - bits));
  }
}

}  // namespace

int TestPicture::Channels() const {
  switch (colour_type) {
    case 2:
      return 3;
    case 4:
      return 2;
    case 6:
      return 4;
    default:
      return 1;
  }
}

std::string EncodePng(const TestPicture& p) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  PutBigEndian(header, static_cast<std::uint32_t>(p.width));
  PutBigEndian(header, static_cast<std::uint32_t>(p.height));
  header += {static_cast<char>(p.bit_depth), static_cast<char>(p.colour_type), 0, 0,
             static_cast<char>(p.interlaced ? 1 : 0)};
  Chunk(png, "IHDR", header);
  for (const auto& [type, data] : p.chunks) Chunk(png, type.c_str(), data);
  if (!p.palette.empty()) Chunk(png, "PLTE", std::string(p.palette.begin(), p.palette.end()));
  if (!p.transparency.empty()) {
    Chunk(png, "tRNS", std::string(p.transparency.begin(), p.transparency.end()));
  }
  std::string raw;
  if (p.interlaced) {
    // Each pass is x0, y0, dx, dy of the Adam7 scheme. In an 8 by 8 picture the first takes one
    // pixel and the last the whole of rows 1, 3, 5 and 7.
    constexpr std::array<std::array<int, 4>, 7> kPasses{{{0, 0, 8, 8},
                                                         {4, 0, 8, 8},
                                                         {0, 4, 4, 8},
                                                         {2, 0, 4, 4},
                                                         {0, 2, 2, 4},
                                                         {1, 0, 2, 2},
                                                         {0, 1, 1, 2}}};
    for (const auto& pass : kPasses) AppendRows(p, pass[0], pass[1], pass[2], pass[3], raw);
  } else {
    AppendRows(p, 0, 0, 1, 1, raw);
  }
  // Added before the wrapping, so these bytes lie inside the zlib stream and its checksum covers
  // them.
  raw += p.beyond;
  // A zlib stream of stored blocks, then its Adler-32.
  std::string zlib = "\x78\x01";
  std::size_t at = 0;
  // The body runs at least once, so even empty data gets the final block a deflate stream needs. A
  // block's length has 16 bits: 70000 bytes become one of 65535 with flag 0 and one of 4465 with
  // flag 1.
  do {
    const std::size_t take = std::min<std::size_t>(raw.size() - at, 65535);
    zlib += static_cast<char>(at + take == raw.size() ? 1 : 0);
    // The length and its complement are stored low byte first, unlike the numbers PNG itself
    // holds: 4465 is 71 11, then 8E EE.
    zlib += {static_cast<char>(take & 0xFF), static_cast<char>(take >> 8),
             static_cast<char>(~take & 0xFF), static_cast<char>(~take >> 8 & 0xFF)};
    zlib.append(raw, at, take);
    at += take;
  } while (at < raw.size());
  std::uint32_t a = 1, b = 0;
  for (const char c : raw) {
    // Reducing at each step keeps both sums within 16 bits, so they pack into one word. A single
    // byte 97 makes both 98, giving 00620062.
    a = (a + static_cast<std::uint8_t>(c)) % 65521;
    b = (b + a) % 65521;
  }
  PutBigEndian(zlib, b << 16 | a);
  Chunk(png, "IDAT", zlib);
  Chunk(png, "IEND", "");
  return png;
}

}  // namespace qv::testing
