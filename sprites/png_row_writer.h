#ifndef QV_SPRITES_PNG_ROW_WRITER_H_
#define QV_SPRITES_PNG_ROW_WRITER_H_

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "common/platform/png_file.h"

namespace qv::sprites {

// A PNG picture written one pixel row at a time (common/platform/png_file.h), with the
// tool's failures: a FileFailure about `path` (sprites/file_failure.h). The picture replaces `path`
// only when it is finished, so a failed run leaves whatever `path` held before.
class PngRowWriter {
 public:
  using Channels = PngFile::Channels;

  // Creates the temporary file and writes the header of a `width` x `height` picture.
  // Throws FileFailure.
  PngRowWriter(const std::string& path, int width, int height, Channels channels = Channels::kRgb);
  // A picture that was not finished is removed.
  ~PngRowWriter();
  PngRowWriter(const PngRowWriter&) = delete;
  PngRowWriter& operator=(const PngRowWriter&) = delete;

  // Writes the next row, `width` x 3 (or 4, with alpha) bytes. Throws FileFailure.
  void WriteRow(std::span<const std::uint8_t> row);
  // Ends the picture after its last row and puts it in place. Throws FileFailure.
  void Finish();

 private:
  std::string path_;
  std::unique_ptr<PngFile> png_;
};

}  // namespace qv::sprites

#endif  // QV_SPRITES_PNG_ROW_WRITER_H_
