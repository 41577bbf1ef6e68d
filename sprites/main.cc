// qvsprites: a contact sheet or a plain grid of the shapes in a sprite definition file, and
// shapes read from a picture.

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/program/program_arguments.h"
#include "common/program/program_platform.h"
#include "common/program/settings.h"
#include "common/program/write_failures.h"
#include "sprites/import_run.h"
#include "sprites/sheet_options.h"
#include "sprites/sheet_run.h"
#include "sprites/terminal_facts.h"

int main(int argc, char** argv) {
  using namespace qv::sprites;
  qv::TakeWriteFailuresAsErrors(qv::ClosedPipe::kEndsTheProcess);
  // Every name as UTF-8, whatever the system's code page.
  const std::vector<std::string> arguments = qv::ProgramArguments(argc, argv);
  const std::vector<std::string_view> args(arguments.begin(), arguments.end());
  // The programs' own seams: the terminal device of standard output, the environment, and
  // standard error, which on a Windows console shows every character of a name.
  qv::ProgramPlatform platform = qv::NewSystemPlatform();
  std::FILE* const err = platform.diagnostics;
  if (!args.empty() && args[0] == "import") {
    const auto parsed = ParseImportOptions(std::span(args).subspan(1));
    if (const auto* error = std::get_if<std::string>(&parsed)) {
      std::fprintf(err, "qvsprites: import: %s\nTry 'qvsprites import --help'.\n", error->c_str());
      return kImportUsageError;
    }
    const ImportOptions& options = std::get<ImportOptions>(parsed);
    if (options.help) {
      std::fputs(kImportUsage, stdout);
      return kImportWritten;
    }
    return RunImport(options, err);
  }
  const auto parsed = ParseSheetOptions(args);
  if (const auto* error = std::get_if<std::string>(&parsed)) {
    std::fprintf(err, "qvsprites: %s\nTry 'qvsprites --help'.\n", error->c_str());
    return kSheetUsageError;
  }
  const SheetOptions& options = std::get<SheetOptions>(parsed);
  if (options.help) {
    std::fputs(kSheetUsage, stdout);
    return kSheetDrawn;
  }
  auto settings = qv::ReadSettings(platform.environment, qv::kSpriteTool);
  if (const auto* error = std::get_if<std::string>(&settings)) {
    std::fprintf(err, "qvsprites: %s\n", error->c_str());
    return kSheetUsageError;
  }
  const TerminalFacts facts = TerminalFactsOf(*platform.terminal, std::get<qv::Settings>(settings));
  return RunSheet(options, {platform.terminal.get(), platform.diagnostics, facts.is_terminal,
                            facts.columns, facts.depth});
}
