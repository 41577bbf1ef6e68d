/*
 * Decides from the settings where the display goes, and builds the sink for it. ChooseDisplay
 * makes the decision without touching a stream, so it can be tested alone; SinkFromEnvironment
 * asks the terminal what it is, builds the chosen view and adds snapshots when a prefix is set.
 */
#include "common/program/sink_from_environment.h"

#include <string>
#include <vector>

#include "common/screen/terminal_frame.h"

namespace qv {

DisplayChoice ChooseDisplay(const Settings& settings, bool out_is_terminal) {
  if (settings.view) return {*settings.view, settings.snapshot_prefix};
  // An unset TERM differs from "dumb", so a terminal without TERM still gets the live view.
  const bool live = out_is_terminal && settings.term != "dumb";
  return {live ? ViewKind::kTerminal : ViewKind::kPlain, settings.snapshot_prefix};
}

std::unique_ptr<DisplaySink> SinkFromEnvironment(const Settings& settings,
                                                 const DisplayOutputs& outputs,
                                                 const std::vector<std::string>& kit_files) {
  const DisplayChoice choice = ChooseDisplay(settings, outputs.terminal.IsTerminal());
  std::unique_ptr<DisplaySink> view;
  switch (choice.view) {
    case ViewKind::kTerminal:
      view = NewTerminalSink(outputs.terminal,
                             ColourDepthFrom(settings.no_color, settings.term, settings.colorterm));
      break;
    case ViewKind::kPlain:
      view = NewPlainSink(outputs.out);
      break;
    case ViewKind::kNone:
      view = NewNullSink();
      break;
  }
  if (choice.snapshot_prefix.empty()) return view;
  std::vector<std::unique_ptr<DisplaySink>> sinks;
  // The view goes in first, which puts the snapshot sink after it.
  sinks.push_back(std::move(view));
  sinks.push_back(NewSnapshotSink(choice.snapshot_prefix, outputs.diagnostics, kit_files));
  return NewTeeSink(std::move(sinks));
}

}  // namespace qv
