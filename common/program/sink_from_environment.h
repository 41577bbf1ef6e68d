#ifndef QV_COMMON_PROGRAM_SINK_FROM_ENVIRONMENT_H_
#define QV_COMMON_PROGRAM_SINK_FROM_ENVIRONMENT_H_

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/platform/terminal_device.h"
#include "common/program/settings.h"
#include "common/screen/display_sink.h"

namespace qv {

struct DisplayChoice {
  ViewKind view;
  std::string snapshot_prefix;  // empty: no snapshots
  bool operator==(const DisplayChoice&) const = default;
};

// What the settings ask for. An unset QV_DISPLAY means the terminal view when standard
// output is a terminal and TERM is not "dumb", else plain text. QV_SNAPSHOT counts when set
// and not empty.
DisplayChoice ChooseDisplay(const Settings& settings, bool out_is_terminal);

// Where the display is shown: standard output as a terminal, which the terminal view draws
// on (and which tells whether it is one), and as a stream, which the plain view prints to;
// and standard error, where a snapshot that cannot be written is told.
struct DisplayOutputs {
  TerminalDevice& terminal;
  std::FILE* out;
  std::FILE* diagnostics;
};

// The program's sink as ChooseDisplay decides, with the snapshot sink after the view when
// snapshots are asked for. The snapshots keep clear of the files named `kit_files` (see
// NewSnapshotSink). The terminal view shows the colours that ColourDepthFrom gives for
// NO_COLOR, TERM and COLORTERM; `outputs.terminal` must outlive the sink.
std::unique_ptr<DisplaySink> SinkFromEnvironment(const Settings& settings,
                                                 const DisplayOutputs& outputs,
                                                 const std::vector<std::string>& kit_files = {});

}  // namespace qv

#endif  // QV_COMMON_PROGRAM_SINK_FROM_ENVIRONMENT_H_
