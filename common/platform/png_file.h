#ifndef QV_COMMON_PLATFORM_PNG_FILE_H_
#define QV_COMMON_PLATFORM_PNG_FILE_H_

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace qv {

// A PNG picture of 8-bit samples, written one pixel row at a time, that replaces the file at
// its path only once it is finished (replacement_file.h): a picture that fails, or is never
// finished, leaves whatever the path held before. Where the encoder can, no picture is held
// whole; where it takes a whole picture, the rows are held until Finish. A failure is
// returned as its cause: the system's words where the system refused, else the encoder's.
class PngFile {
 public:
  enum class Channels { kRgb = 3, kRgba = 4 };

  PngFile() = default;
  PngFile(const PngFile&) = delete;
  PngFile& operator=(const PngFile&) = delete;
  // A picture that was not finished is removed with its temporary file.
  virtual ~PngFile() = default;

  // Writes the next row, width x 3 (or 4, with alpha) bytes. Returns the cause of a
  // failure instead of nothing.
  virtual std::variant<std::monostate, std::string> WriteRow(std::span<const std::uint8_t> row) = 0;

  // Ends the picture after its last row and puts it in place. Returns the cause of a
  // failure instead of nothing, and then nothing was put in place.
  virtual std::variant<std::monostate, std::string> Finish() = 0;
};

// Begins a `width` x `height` picture that is to replace the file at `path` (UTF-8 text):
// creates its temporary file and writes the picture's header. Returns the cause of a
// failure. Each platform's PNG file defines it.
std::variant<std::unique_ptr<PngFile>, std::string> NewPngFile(const std::string& path, int width,
                                                               int height,
                                                               PngFile::Channels channels);

// Writes `rgb` (8-bit red, green, blue per pixel, rows top first) as a PNG file that
// replaces the file at `path` once it is complete. Returns the cause of a failure instead of
// nothing.
std::variant<std::monostate, std::string> WritePng(const std::string& path,
                                                   const std::vector<std::uint8_t>& rgb, int width,
                                                   int height);

}  // namespace qv

#endif  // QV_COMMON_PLATFORM_PNG_FILE_H_
