// qvsprites: a contact sheet or a plain grid of the shapes in a sprite definition file, and
// shapes read from a picture.

#include <csignal>
#include <cstdio>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "common/program/program_platform.h"
#include "common/program/settings.h"
#include "sprites/import_run.h"
#include "sprites/sheet_options.h"
#include "sprites/sheet_run.h"
#include "sprites/terminal_facts.h"

int main(int argc, char** argv) {
  using namespace qv::sprites;
#ifdef SIGXFSZ
  // Past a file size limit a write is to fail, so that the sheet's temporary file is
  // removed and the cause named, instead of the process being killed.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "import") {
    const auto parsed = ParseImportOptions(std::span(args).subspan(1));
    if (const auto* error = std::get_if<std::string>(&parsed)) {
      std::fprintf(stderr, "qvsprites: import: %s\nTry 'qvsprites import --help'.\n",
                   error->c_str());
      return kImportUsageError;
    }
    const ImportOptions& options = std::get<ImportOptions>(parsed);
    if (options.help) {
      std::fputs(kImportUsage, stdout);
      return kImportWritten;
    }
    return RunImport(options, stderr);
  }
  const auto parsed = ParseSheetOptions(args);
  if (const auto* error = std::get_if<std::string>(&parsed)) {
    std::fprintf(stderr, "qvsprites: %s\nTry 'qvsprites --help'.\n", error->c_str());
    return kSheetUsageError;
  }
  const SheetOptions& options = std::get<SheetOptions>(parsed);
  if (options.help) {
    std::fputs(kSheetUsage, stdout);
    return kSheetDrawn;
  }
  // The programs' own seams: the terminal device of standard output and the settings.
  qv::ProgramPlatform platform = qv::NewSystemPlatform();
  auto settings = qv::ReadSettings(platform.environment, qv::kSpriteTool);
  if (const auto* error = std::get_if<std::string>(&settings)) {
    std::fprintf(stderr, "qvsprites: %s\n", error->c_str());
    return kSheetUsageError;
  }
  const TerminalFacts facts = TerminalFactsOf(*platform.terminal, std::get<qv::Settings>(settings));
  return RunSheet(options, {platform.terminal.get(), platform.diagnostics, facts.is_terminal,
                            facts.columns, facts.depth});
}
