#include "common/program/sink_from_environment.h"

#include <string>
#include <vector>

namespace qv {
namespace {

// The most of a refused value that is shown.
constexpr std::size_t kShownBytes = 64;

// `value` as it may be printed on a terminal: a byte that is not printable ASCII, and the
// backslash, as \xHH, so that no escape sequence of a setting reaches the terminal; cut
// after kShownBytes bytes.
std::string Shown(std::string_view value) {
  std::string shown;
  for (const char c : value.substr(0, kShownBytes)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      shown += c;
    } else {
      shown += "\\x";
      shown += "0123456789abcdef"[byte >> 4];
      shown += "0123456789abcdef"[byte & 0xF];
    }
  }
  if (value.size() > kShownBytes) shown += "...";
  return shown;
}

std::string UnknownValue(std::string_view variable, std::string_view value,
                         std::string_view accepted) {
  std::string text = std::string(variable) + ": unknown value '" + Shown(value) + "' (";
  if (value.size() > kShownBytes) text += std::to_string(value.size()) + " bytes; ";
  return text + "accepted: " + std::string(accepted) + ")";
}

}  // namespace

std::variant<DisplayChoice, std::string> ChooseDisplay(const DisplayVariables& variables,
                                                       bool out_is_terminal) {
  DisplayChoice choice{ViewKind::kPlain, std::string(variables.snapshot.value_or(""))};
  if (!variables.display) {
    if (out_is_terminal && variables.term != "dumb") choice.view = ViewKind::kTerminal;
  } else if (*variables.display == "terminal") {
    choice.view = ViewKind::kTerminal;
  } else if (*variables.display == "none") {
    choice.view = ViewKind::kNone;
  } else if (*variables.display != "plain") {
    return UnknownValue("QV_DISPLAY", *variables.display, "terminal, plain, none");
  }
  return choice;
}

std::variant<std::unique_ptr<DisplaySink>, std::string> SinkFromEnvironment(
    const DisplayVariables& variables, const DisplayOutputs& outputs,
    const std::vector<std::string>& kit_files) {
  auto chosen = ChooseDisplay(variables, outputs.terminal.IsTerminal());
  if (auto* error = std::get_if<std::string>(&chosen)) return std::move(*error);
  const auto& choice = std::get<DisplayChoice>(chosen);
  std::unique_ptr<DisplaySink> view;
  switch (choice.view) {
    case ViewKind::kTerminal:
      view = NewTerminalSink(outputs.terminal, ColourDepthFrom(variables.no_color, variables.term,
                                                               variables.colorterm));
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
  sinks.push_back(std::move(view));
  sinks.push_back(NewSnapshotSink(choice.snapshot_prefix, outputs.diagnostics, kit_files));
  return NewTeeSink(std::move(sinks));
}

std::variant<ScreenMode, std::string> ScreenModeFromEnvironment(
    std::optional<std::string_view> qv_screen_mode) {
  if (!qv_screen_mode) return ScreenMode::kSixteenColour;
  if (auto mode = ParseScreenMode(*qv_screen_mode)) return *mode;
  return UnknownValue("QV_SCREEN_MODE", *qv_screen_mode, "3, 11, 12, 13");
}

}  // namespace qv
