#include "common/program/sink_from_environment.h"

#include <vector>

namespace qv {
namespace {

std::string UnknownValue(std::string_view variable, std::string_view value,
                         std::string_view accepted) {
  return std::string(variable) + ": unknown value '" + std::string(value) +
         "' (accepted: " + std::string(accepted) + ")";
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
    const DisplayVariables& variables, const StandardOutput& out) {
  auto chosen = ChooseDisplay(variables, out.is_terminal);
  if (auto* error = std::get_if<std::string>(&chosen)) return std::move(*error);
  const auto& choice = std::get<DisplayChoice>(chosen);
  std::unique_ptr<DisplaySink> view;
  switch (choice.view) {
    case ViewKind::kTerminal:
      view = NewTerminalSink(
          out.fd, ColourDepthFrom(variables.no_color, variables.term, variables.colorterm));
      break;
    case ViewKind::kPlain:
      view = NewPlainSink(out.stream);
      break;
    case ViewKind::kNone:
      view = NewNullSink();
      break;
  }
  if (choice.snapshot_prefix.empty()) return view;
  std::vector<std::unique_ptr<DisplaySink>> sinks;
  sinks.push_back(std::move(view));
  sinks.push_back(NewSnapshotSink(choice.snapshot_prefix));
  return NewTeeSink(std::move(sinks));
}

std::variant<ScreenMode, std::string> ScreenModeFromEnvironment(
    std::optional<std::string_view> qv_screen_mode) {
  if (!qv_screen_mode) return ScreenMode::kSixteenColour;
  if (auto mode = ParseScreenMode(*qv_screen_mode)) return *mode;
  return UnknownValue("QV_SCREEN_MODE", *qv_screen_mode, "3, 11, 12, 13");
}

}  // namespace qv
