// PNG pictures read through libpng, row by row.

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "sprites/picture_reader.h"

namespace qv::sprites {
namespace {

// Where the picture's image data (the IDAT chunks' contents) lie in the file: [begin, end)
// offsets, in order.
struct ImageDataRanges {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
  std::size_t next = 0;  // the first range that may end after what libpng has read

  // How many bytes of image data [from, to) holds; reads go forward only.
  std::uint64_t Within(std::uint64_t from, std::uint64_t to) {
    while (next < ranges.size() && ranges[next].second <= from) ++next;
    std::uint64_t count = 0;
    for (std::size_t i = next; i < ranges.size() && ranges[i].first < to; ++i) {
      count += std::min(to, ranges[i].second) - std::max(from, ranges[i].first);
    }
    return count;
  }
};

// libpng inflates the image data once, as it decodes the rows; past the last row it would
// inflate whatever data follow to their end only to refuse them. So while it decodes the
// last row it may read only as much image data as that row could take compressed (at most
// about twice its bytes, in the poorest encoding), the end of the stream, and one piece
// that it reads ahead (PNG_IDAT_READ_SIZE): data that go on beyond the picture are refused
// having inflated at most about 1032 bytes for each byte of that.
std::uint64_t LastRowAllowance(std::uint64_t row_data) {
  return 2 * row_data + PNG_IDAT_READ_SIZE + 1024;
}

// libpng reports through longjmp; each call below sits alone between its setjmp and the
// return, so no C++ object is skipped.
struct ReadState {
  std::FILE* file = nullptr;
  std::string error;
  std::uint64_t position = 0;  // the file's offset of what libpng reads next
  ImageDataRanges image_data;
  // While the last row is decoded: the image data it may still read.
  bool last_row = false;
  std::uint64_t last_row_allowance = 0;
};

void OnError(png_structp png, png_const_charp message) {
  auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
  if (state->error.empty()) {
    // Data that inflate beyond the rows are told as the other platforms' decoder tells them.
    if (std::strstr(message, "Extra compressed data") ||
        std::strstr(message, "Too much image data")) {
      state->error = kImageDataBeyond;
    } else {
      state->error = std::string("the PNG picture is corrupt (") + message + ")";
    }
  }
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
  if (state->last_row) {
    const std::uint64_t image_data =
        state->image_data.Within(state->position, state->position + length);
    if (image_data > state->last_row_allowance) {
      state->error = kImageDataBeyond;
      png_error(png, "read");
    }
    state->last_row_allowance -= image_data;
  }
  state->position += length;
  if (std::fread(data, 1, length, state->file) == length) return;
  if (std::ferror(state->file)) {
    state->error = std::strerror(errno);
  } else {
    state->error = kPictureTruncated;
  }
  png_error(png, "read");
}

// The pre-pass over the chunks notes where the image data lie; what they inflate to is
// libpng's to find.
class ImageDataPlaces : public ImageDataCheck {
 public:
  explicit ImageDataPlaces(ImageDataRanges& places) : places_(places) {}
  void Start(std::uint64_t) override {}
  void Take(std::uint64_t at, std::span<const std::uint8_t> data) override {
    auto& ranges = places_.ranges;
    if (!ranges.empty() && ranges.back().second == at) {
      ranges.back().second += data.size();
    } else {
      ranges.emplace_back(at, at + data.size());
    }
  }
  void Finish() override {}

 private:
  ImageDataRanges& places_;
};

// Reads the header and sets the transformations that give RGBA of the picture's bit depth
// (16 bits, or 8 for every picture of fewer); a palette picture's rows are left as indices,
// one a byte, for ReadRow to look up.
// `row_data`: the bytes a row takes inflated, with its filter byte.
bool ReadHeader(png_structp png, png_infop info, PictureFacts& facts, int& passes,
                std::uint64_t& row_data) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_sig_bytes(png, 8);
  // What libpng would only warn of, an index beyond the palette or image data beyond the
  // picture among it, is a corrupt picture. The ancillary chunks that do not change the
  // pixels (colour profiles, text, ...) are passed over unread, so that a fault there,
  // which changes nothing, refuses no picture.
  png_set_benign_errors(png, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int bit_depth = 0, colour_type = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &bit_depth, &colour_type, &interlace, nullptr, nullptr);
  // A header that came later than first was not looked at before: it is held to the limits
  // here, before a row is decoded.
  if (!WithinPictureLimits(width, height)) {
    auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
    state->error = PictureBeyondLimits(width, height);
    png_error(png, "beyond the limits");
  }
  facts.width = static_cast<int>(width);
  facts.height = static_cast<int>(height);
  facts.bit_depth = bit_depth == 16 ? 16 : 8;
  facts.interlaced = interlace != PNG_INTERLACE_NONE;
  row_data = InflatedImageSize(width, 1, bit_depth, colour_type, false);
  const bool indexed = colour_type == PNG_COLOR_TYPE_PALETTE;
  if (indexed) {
    png_set_packing(png);
  } else {
    png_set_expand(png);  // grey below 8 bits to 8, tRNS to alpha
    png_set_gray_to_rgb(png);
    if (!(colour_type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS)) {
      png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
    }
    // An 8-bit picture's rows stay 8-bit, for ReadNarrowRow.
    if (bit_depth == 16) png_set_expand_16(png);
  }
  passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != std::size_t{width} * (indexed ? 1 : facts.bit_depth / 2)) {
    png_error(png, "unexpected row layout");
  }
  return true;
}

// A palette picture's colours (PLTE) and their alphas (tRNS), as RGBA.
bool ReadPalette(png_structp png, png_infop info, std::vector<std::uint8_t>& rgba) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_colorp colours = nullptr;
  int count = 0;
  if (!png_get_PLTE(png, info, &colours, &count)) png_error(png, "PLTE: missing");
  png_bytep alphas = nullptr;
  int alpha_count = 0;
  if (!png_get_tRNS(png, info, &alphas, &alpha_count, nullptr)) alpha_count = 0;
  for (int i = 0; i < count; ++i) {
    const int alpha = i < alpha_count ? alphas[i] : 255;
    for (const int v : {int{colours[i].red}, int{colours[i].green}, int{colours[i].blue}, alpha}) {
      rgba.push_back(static_cast<std::uint8_t>(v));
    }
  }
  return true;
}

bool ReadOneRow(png_structp png, png_bytep row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_row(png, row, nullptr);
  return true;
}

bool ReadEnd(png_structp png) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_end(png, nullptr);
  return true;
}

class LibpngPictureReader : public PictureReader {
 public:
  explicit LibpngPictureReader(std::FILE* file) {
    state_.file = file;
    png_byte signature[8];
    const std::size_t got = std::fread(signature, 1, sizeof signature, state_.file);
    if (got != sizeof signature || png_sig_cmp(signature, 0, sizeof signature) != 0) {
      Close();
      throw std::runtime_error("not a PNG picture");
    }
    // The header chunk, read ahead so that a picture beyond the limits is refused before
    // libpng reads on to its pixels.
    png_byte header[25];
    if (std::fread(header, 1, sizeof header, state_.file) == sizeof header &&
        std::memcmp(header + 4, "IHDR", 4) == 0) {
      const auto field = [&](int at) {
        return std::uint32_t{header[at]} << 24 | std::uint32_t{header[at + 1]} << 16 |
               std::uint32_t{header[at + 2]} << 8 | std::uint32_t{header[at + 3]};
      };
      RefuseBeyondLimits(field(8), field(12));
    }
    try {
      ImageDataPlaces image_data(state_.image_data);
      CheckPngChunks(state_.file, image_data);
    } catch (const std::runtime_error&) {
      Close();
      throw;
    }
    std::fseek(state_.file, 8, SEEK_SET);
    state_.position = 8;
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state_, OnError, OnWarning);
    info_ = png_ ? png_create_info_struct(png_) : nullptr;
    if (!info_) {
      Close();
      throw std::runtime_error("out of memory");
    }
    png_set_read_fn(png_, &state_, ReadBytes);
    // CheckPngChunks has checked every chunk's CRC.
    png_set_crc_action(png_, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    // Ancillary chunks are not needed: bound what one may take.
    png_set_chunk_malloc_max(png_, 8 * 1024 * 1024);
    int passes = 1;
    std::uint64_t row_data = 0;
    if (!ReadHeader(png_, info_, facts_, passes, row_data)) Fail();
    state_.last_row_allowance = LastRowAllowance(row_data);
    const bool indexed = png_get_color_type(png_, info_) == PNG_COLOR_TYPE_PALETTE;
    if (indexed && !ReadPalette(png_, info_, palette_)) Fail();
    row_bytes_ = static_cast<std::size_t>(facts_.width) * (indexed ? 1 : facts_.bit_depth / 2);
    if (passes > 1) {
      // The passes fill rows all over the picture: it is decoded whole, here.
      whole_.resize(row_bytes_ * static_cast<std::size_t>(facts_.height));
      for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < facts_.height; ++y) {
          state_.last_row = pass == passes - 1 && y == facts_.height - 1;
          if (!ReadOneRow(png_, whole_.data() + static_cast<std::size_t>(y) * row_bytes_)) Fail();
        }
      }
    } else {
      row_.resize(row_bytes_);
    }
  }

  ~LibpngPictureReader() override { Close(); }

  const PictureFacts& facts() const override { return facts_; }

  void ReadRow(std::span<std::uint16_t> rgba) override {
    const png_byte* bytes = NextRow();
    if (!palette_.empty()) {
      narrow_.resize(rgba.size());
      LookUp(bytes, narrow_);
      bytes = narrow_.data();
    } else if (facts_.bit_depth == 16) {
      for (std::size_t i = 0; i < rgba.size(); ++i) {
        rgba[i] = static_cast<std::uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
      }
      return;
    }
    for (std::size_t i = 0; i < rgba.size(); ++i) {
      rgba[i] = static_cast<std::uint16_t>(bytes[i] * 257);
    }
  }

  void ReadNarrowRow(std::span<std::uint8_t> rgba) override {
    if (!palette_.empty()) {
      LookUp(NextRow(), rgba);
      return;
    }
    // libpng's row is the row asked for: decoded in place where it can be.
    const png_byte* bytes = NextRow(rgba.size() == row_bytes_ ? rgba.data() : nullptr);
    if (bytes != rgba.data()) std::copy_n(bytes, rgba.size(), rgba.begin());
  }

  void Finish() override {
    // libpng has read the image data to the end of their stream; any that follow in further
    // chunks it would pass over.
    if (state_.image_data.Within(state_.position, std::numeric_limits<std::uint64_t>::max()) > 0) {
      Close();
      throw std::runtime_error(kImageDataBeyond);
    }
    state_.last_row = false;
    if (!ReadEnd(png_)) Fail();
  }

 private:
  // The next row as libpng gives it, decoded into `target` (of row_bytes_) if it is
  // decoded now.
  const png_byte* NextRow(png_byte* target = nullptr) {
    const png_byte* bytes;
    if (!whole_.empty()) {
      bytes = whole_.data() + static_cast<std::size_t>(next_row_) * row_bytes_;
    } else {
      state_.last_row = next_row_ == facts_.height - 1;
      png_byte* row = target ? target : row_.data();
      if (!ReadOneRow(png_, row)) Fail();
      bytes = row;
    }
    ++next_row_;
    return bytes;
  }

  // A palette picture's row of indices as RGBA.
  void LookUp(const png_byte* indices, std::span<std::uint8_t> rgba) {
    const std::size_t colours = palette_.size() / 4;
    for (std::size_t x = 0; x < rgba.size() / 4; ++x) {
      const std::size_t index = indices[x];
      if (index >= colours) {
        const std::string message = PaletteIndexBeyond(index, colours);
        Close();
        throw std::runtime_error(message);
      }
      std::copy_n(palette_.begin() + static_cast<std::ptrdiff_t>(index * 4), 4,
                  rgba.begin() + static_cast<std::ptrdiff_t>(x * 4));
    }
  }

  void RefuseBeyondLimits(std::uint32_t width, std::uint32_t height) {
    if (WithinPictureLimits(width, height)) return;
    Close();
    throw std::runtime_error(PictureBeyondLimits(width, height));
  }

  void Close() {
    if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
    png_ = nullptr;
    info_ = nullptr;
    if (state_.file) std::fclose(state_.file);
    state_.file = nullptr;
  }

  [[noreturn]] void Fail() {
    std::string message = state_.error.empty() ? "the picture cannot be read" : state_.error;
    Close();
    throw std::runtime_error(message);
  }

  ReadState state_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  PictureFacts facts_;
  std::size_t row_bytes_ = 0;
  std::vector<png_byte> row_, whole_;
  std::vector<std::uint8_t> palette_;  // of a palette picture: RGBA
  std::vector<std::uint8_t> narrow_;   // ReadRow's row of a palette picture
  int next_row_ = 0;
};

}  // namespace

std::uint32_t ChunkCrc(std::uint32_t crc, std::span<const std::uint8_t> data) {
  // zlib's, which libpng links.
  return static_cast<std::uint32_t>(
      crc32_z(crc, reinterpret_cast<const Bytef*>(data.data()), data.size()));
}

std::unique_ptr<PictureReader> ReadPicture(std::FILE* file) {
  return std::make_unique<LibpngPictureReader>(file);
}

}  // namespace qv::sprites
