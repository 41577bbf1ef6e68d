// PNG pictures read through libpng, row by row.

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "sprites/picture_reader.h"

namespace qv::sprites {
namespace {

// libpng reports through longjmp; each call below sits alone between its setjmp and the
// return, so no C++ object is skipped.
struct ReadState {
  std::FILE* file = nullptr;
  std::string error;
  // Bytes read ahead of libpng, handed to it first.
  png_byte ahead[25] = {};
  std::size_t ahead_at = 0, ahead_end = 0;
};

void OnError(png_structp png, png_const_charp message) {
  auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
  if (state->error.empty())
    state->error = std::string("the PNG picture is corrupt (") + message + ")";
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
  const std::size_t ahead = std::min(length, state->ahead_end - state->ahead_at);
  std::memcpy(data, state->ahead + state->ahead_at, ahead);
  state->ahead_at += ahead;
  data += ahead;
  length -= ahead;
  if (std::fread(data, 1, length, state->file) == length) return;
  if (std::ferror(state->file)) {
    state->error = std::strerror(errno);
  } else {
    state->error = kPictureTruncated;
  }
  png_error(png, "read");
}

// The image data inflated into a scratch buffer and counted, so that data that go on beyond
// the picture are refused before libpng spends its time on them: it would inflate them to
// their end only to say so.
class InflatedSizeCheck : public ImageDataCheck {
 public:
  InflatedSizeCheck() : scratch_(64 * 1024) {}
  ~InflatedSizeCheck() override {
    if (started_) inflateEnd(&stream_);
  }

  void Start(std::uint64_t inflated_size) override {
    size_ = inflated_size;
    // A header that PNG does not have is libpng's to refuse, in its words.
    broken_ = size_ == 0;
    if (broken_) return;
    if (inflateInit(&stream_) != Z_OK) throw std::runtime_error("out of memory");
    started_ = true;
  }

  void Take(std::span<const std::uint8_t> data) override {
    if (broken_) return;
    stream_.next_in = const_cast<Bytef*>(data.data());
    stream_.avail_in = static_cast<uInt>(data.size());
    while (stream_.avail_in > 0) {
      if (ended_) throw std::runtime_error(kImageDataBeyond);
      stream_.next_out = scratch_.data();
      stream_.avail_out = static_cast<uInt>(scratch_.size());
      const int result = inflate(&stream_, Z_NO_FLUSH);
      inflated_ += scratch_.size() - stream_.avail_out;
      if (inflated_ > size_) throw std::runtime_error(kImageDataBeyond);
      if (result == Z_STREAM_END) {
        ended_ = true;
      } else if (result != Z_OK) {
        broken_ = true;  // a fault that libpng tells, in its words
        return;
      }
    }
  }

  void Finish() override {}

 private:
  z_stream stream_{};
  std::vector<Bytef> scratch_;
  std::uint64_t size_ = 0, inflated_ = 0;
  bool started_ = false, ended_ = false, broken_ = false;
};

// Reads the header and sets the transformations that give 16-bit RGBA; a palette picture's
// rows are left as indices, one a byte, for ReadRow to look up.
bool ReadHeader(png_structp png, png_infop info, PictureFacts& facts, int& passes) {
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
  const bool indexed = colour_type == PNG_COLOR_TYPE_PALETTE;
  if (indexed) {
    png_set_packing(png);
  } else {
    png_set_expand(png);  // grey below 8 bits to 8, tRNS to alpha
    png_set_gray_to_rgb(png);
    if (!(colour_type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS)) {
      png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
    }
    png_set_expand_16(png);
  }
  passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != std::size_t{width} * (indexed ? 1 : 8)) {
    png_error(png, "unexpected row layout");
  }
  return true;
}

// A palette picture's colours (PLTE) and their alphas (tRNS), as RGBA of 16 bits each.
bool ReadPalette(png_structp png, png_infop info, std::vector<std::uint16_t>& rgba) {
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
      rgba.push_back(static_cast<std::uint16_t>(v * 257));
    }
  }
  return true;
}

bool ReadOneRow(png_structp png, png_bytep row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_row(png, row, nullptr);
  return true;
}

bool ReadImage(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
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
    const std::size_t header = std::fread(state_.ahead, 1, sizeof state_.ahead, state_.file);
    state_.ahead_end = header;
    if (header == sizeof state_.ahead && std::memcmp(state_.ahead + 4, "IHDR", 4) == 0) {
      const auto field = [&](int at) {
        return std::uint32_t{state_.ahead[at]} << 24 | std::uint32_t{state_.ahead[at + 1]} << 16 |
               std::uint32_t{state_.ahead[at + 2]} << 8 | std::uint32_t{state_.ahead[at + 3]};
      };
      RefuseBeyondLimits(field(8), field(12));
    }
    try {
      InflatedSizeCheck image_data;
      CheckPngChunks(state_.file, image_data);
    } catch (const std::runtime_error&) {
      Close();
      throw;
    }
    std::fseek(state_.file, 8, SEEK_SET);
    state_.ahead_end = 0;
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state_, OnError, OnWarning);
    info_ = png_ ? png_create_info_struct(png_) : nullptr;
    if (!info_) {
      Close();
      throw std::runtime_error("out of memory");
    }
    png_set_read_fn(png_, &state_, ReadBytes);
    // Ancillary chunks are not needed: bound what one may take.
    png_set_chunk_malloc_max(png_, 8 * 1024 * 1024);
    int passes = 1;
    if (!ReadHeader(png_, info_, facts_, passes)) Fail();
    const bool indexed = png_get_color_type(png_, info_) == PNG_COLOR_TYPE_PALETTE;
    if (indexed && !ReadPalette(png_, info_, palette_)) Fail();
    row_bytes_ = static_cast<std::size_t>(facts_.width) * (indexed ? 1 : 8);
    if (passes > 1) {
      // The passes fill rows all over the picture: it is decoded whole, here.
      whole_.resize(row_bytes_ * static_cast<std::size_t>(facts_.height));
      std::vector<png_bytep> rows(static_cast<std::size_t>(facts_.height));
      for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = whole_.data() + y * row_bytes_;
      if (!ReadImage(png_, rows.data())) Fail();
    } else {
      row_.resize(row_bytes_);
    }
  }

  ~LibpngPictureReader() override { Close(); }

  const PictureFacts& facts() const override { return facts_; }

  void ReadRow(std::span<std::uint16_t> rgba) override {
    const png_byte* bytes;
    if (!whole_.empty()) {
      bytes = whole_.data() + static_cast<std::size_t>(next_row_) * row_bytes_;
    } else {
      if (!ReadOneRow(png_, row_.data())) Fail();
      bytes = row_.data();
    }
    ++next_row_;
    if (palette_.empty()) {
      for (std::size_t i = 0; i < rgba.size(); ++i) {
        rgba[i] = static_cast<std::uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
      }
      return;
    }
    const std::size_t colours = palette_.size() / 4;
    for (std::size_t x = 0; x < rgba.size() / 4; ++x) {
      const std::size_t index = bytes[x];
      if (index >= colours) {
        const std::string message = PaletteIndexBeyond(index, colours);
        Close();
        throw std::runtime_error(message);
      }
      std::copy_n(palette_.begin() + static_cast<std::ptrdiff_t>(index * 4), 4,
                  rgba.begin() + static_cast<std::ptrdiff_t>(x * 4));
    }
  }

  void Finish() override {
    if (!ReadEnd(png_)) Fail();
  }

 private:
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
  std::vector<std::uint16_t> palette_;  // of a palette picture: RGBA, 16 bits each
  int next_row_ = 0;
};

}  // namespace

std::unique_ptr<PictureReader> ReadPicture(std::FILE* file) {
  return std::make_unique<LibpngPictureReader>(file);
}

}  // namespace qv::sprites
