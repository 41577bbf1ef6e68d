#ifndef QV_SPRITES_PICTURE_READER_H_
#define QV_SPRITES_PICTURE_READER_H_

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qv::sprites {

// The largest picture qvsprites reads: each side at most kMaxPictureSide pixels, and at
// most kMaxPicturePixels in all (4096 x 4096; a picture of 16 x 12 cells holds 87,381 of
// them, far beyond the character numbers below 99). It bounds the memory a picture that
// must be decoded whole (an interlaced one) can take.
inline constexpr int kMaxPictureSide = 16384;
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{4096} * 4096;

// Whether a picture of `width` x `height` pixels is within the limits, and the refusal of
// one that is not.
bool WithinPictureLimits(std::uint32_t width, std::uint32_t height);
std::string PictureBeyondLimits(std::uint32_t width, std::uint32_t height);

// What CheckPngChunks hands a picture's compressed image data (its IDAT chunks) to, so that
// a decoder's own check bounds what the data inflate to.
class ImageDataCheck {
 public:
  virtual ~ImageDataCheck() = default;
  // Before the data: the bytes the picture's rows take inflated (InflatedImageSize).
  virtual void Start(std::uint64_t inflated_size) = 0;
  // The data, piece by piece in order, each with its offset in the file; then Finish. Each
  // throws std::runtime_error (kImageDataBeyond, or the cause) once the data are found to
  // inflate to more than that size, having inflated at most about that many bytes.
  virtual void Take(std::uint64_t at, std::span<const std::uint8_t> data) = 0;
  virtual void Finish() = 0;
};

// The refusal of image data that inflate to more than the picture takes.
inline constexpr char kImageDataBeyond[] =
    "the PNG picture is corrupt (its image data go on beyond the picture)";

// The refusal of a palette picture's pixel whose index is beyond its `colours` colours.
std::string PaletteIndexBeyond(std::size_t index, std::size_t colours);

// The bytes that the rows of a picture with this header take inflated, each with its filter
// byte, pass by pass when interlaced; 0 for a colour type and depth that PNG does not have.
std::uint64_t InflatedImageSize(std::uint32_t width, std::uint32_t height, int bit_depth,
                                int colour_type, bool interlaced);

// The CRC-32 of a PNG chunk's bytes, going on from `crc` (0 to start): each platform's
// reader computes it by its decoder library's means where it has them.
std::uint32_t ChunkCrc(std::uint32_t crc, std::span<const std::uint8_t> data);

// Reads every chunk of the PNG `file` after its signature, up to its end chunk, and checks
// its CRC, so that a damaged picture is refused before any of it is decoded, and alike by
// every platform's decoder; hands the image data to `image_data`. Leaves the file's position
// anywhere. Throws std::runtime_error.
void CheckPngChunks(std::FILE* file, ImageDataCheck& image_data);

// The refusal of a file that ends early.
inline constexpr char kPictureTruncated[] = "the file ends inside the picture (is it truncated?)";

// What the picture's header says.
struct PictureFacts {
  int width = 0, height = 0;
  int bit_depth = 8;  // of the picture's samples as stored: 8, or 16 for a 16-bit picture
  bool interlaced = false;
};

// A PNG picture, read row by row, top row first: every kind of PNG (palette, grey, grey
// and alpha, RGB, RGBA; 1 to 16 bits; interlaced or not) comes out as red, green, blue
// and alpha of 16 bits each, an 8-bit sample v as v * 257 (so 255 is 65535), a picture
// without alpha fully opaque, and a palette or grey picture's transparent colour (tRNS)
// fully transparent. Rows are decoded as they are read where the PNG allows it; an
// interlaced picture is decoded whole when it is opened. Failures (not a PNG, a truncated
// or corrupt one, one beyond the limits above) throw std::runtime_error with the cause.
class PictureReader {
 public:
  virtual ~PictureReader() = default;
  virtual const PictureFacts& facts() const = 0;
  // The next row: width x 4 samples.
  virtual void ReadRow(std::span<std::uint16_t> rgba) = 0;
  // The same, for a picture whose facts' bit_depth is 8, as 8-bit samples (v rather than
  // v * 257); this default takes each of ReadRow's high bytes. A row is read by one or the
  // other.
  virtual void ReadNarrowRow(std::span<std::uint8_t> rgba) {
    wide_row_.resize(rgba.size());
    ReadRow(wide_row_);
    for (std::size_t i = 0; i < rgba.size(); ++i) {
      rgba[i] = static_cast<std::uint8_t>(wide_row_[i] >> 8);
    }
  }
  // After the last row: reads and checks the rest of the file.
  virtual void Finish() = 0;

 private:
  std::vector<std::uint16_t> wide_row_;  // ReadNarrowRow's
};

// Opens the PNG at `path` (UTF-8) and reads its header.
std::unique_ptr<PictureReader> OpenPicture(const std::string& path);
// The same for a file open for reading, which the reader closes.
std::unique_ptr<PictureReader> ReadPicture(std::FILE* file);

}  // namespace qv::sprites

#endif  // QV_SPRITES_PICTURE_READER_H_
