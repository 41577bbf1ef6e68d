#ifndef QV_COMMON_SCREEN_DISPLAY_SINK_H_
#define QV_COMMON_SCREEN_DISPLAY_SINK_H_

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/platform/terminal_device.h"
#include "common/screen/display.h"
#include "common/screen/terminal_frame.h"

namespace qv {

// Where the emulated display is shown: a live terminal view, plain text on standard
// output, snapshot files, or nowhere. A sink is never told of single changes to the
// display: the program's console calls these at fixed moments (see Console), and a sink
// keeps its own idea of what it last showed, comparing Display::generation().
class DisplaySink {
 public:
  DisplaySink() = default;
  DisplaySink(const DisplaySink&) = delete;
  DisplaySink& operator=(const DisplaySink&) = delete;
  virtual ~DisplaySink() = default;

  // The program switched the display mode. Throws RunTimeError when the place where the
  // display is shown cannot be set up (a terminal view without a terminal, say): that is
  // a failure of the program's screen set-up.
  virtual void ModeSwitched(const Display& display) { (void)display; }

  // Something worth showing happened (a picture was drawn). A live view may draw now or
  // at a later call; `force` asks for it now. Never called per pixel, and the only way a
  // drawing reaches a live view before the next key wait or the end.
  virtual void Present(const Display& display, bool force) { (void)display, (void)force; }

  // The program is about to wait for a key.
  virtual void BeforeKeyWait(const Display& display) { (void)display; }

  // The program ends; the display still shows its last picture (the mode restore, if the
  // program switched modes, comes after this).
  virtual void BeforeEnd(const Display& display) { (void)display; }

  // The program has ended and, when `mode_switched`, set the start mode again (so the
  // picture is gone). A live view gives the terminal back as it found it.
  virtual void AfterEnd(const Display& display, bool mode_switched) {
    (void)display, (void)mode_switched;
  }
};

// Shows nothing.
std::unique_ptr<DisplaySink> NewNullSink();

// Forwards every call to each of `sinks` in order.
std::unique_ptr<DisplaySink> NewTeeSink(std::vector<std::unique_ptr<DisplaySink>> sinks);

// Prints the text grid as plain lines (trailing blanks and trailing empty rows dropped) to
// `out` before a key wait and at the end, each time only if the display changed since it
// was last printed.
std::unique_ptr<DisplaySink> NewPlainSink(std::FILE* out);

// Writes PREFIX.txt (the text grid, one line per row, every row as wide as the mode has
// columns) and PREFIX.png (the picture at the mode's resolution through its palette, text
// drawn with the built-in font) before each key wait and at the end. A snapshot that
// cannot be written is told on `diagnostics` (standard error) and passed over. None is
// written when a file of it would have one of the names `keep_clear_of` (the kit's files,
// which the program's own work needs), in any case, in any directory: one line on
// `diagnostics` says so when the sink is made.
std::unique_ptr<DisplaySink> NewSnapshotSink(std::string prefix, std::FILE* diagnostics,
                                             const std::vector<std::string>& keep_clear_of = {});

// The live full-screen view on `terminal` (standard output), in the colours that `depth`
// allows. The terminal must outlive the sink, which gives it back on its destruction.
std::unique_ptr<DisplaySink> NewTerminalSink(TerminalDevice& terminal, ColourDepth depth);

}  // namespace qv

#endif  // QV_COMMON_SCREEN_DISPLAY_SINK_H_
