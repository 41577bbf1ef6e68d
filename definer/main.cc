// qvdefine: the shape definer, started by the kit's game engine in the kit's directory.

#include "common/program/program_main.h"
#include "definer/definer_run.h"

int main() {
  return qv::RunProgramMain(
      "QVDEFINE", [](qv::Console& console, qv::FileSystem& files, qv::ProgramPlatform& system) {
        qv::DefinerPlatform platform{files, console, system.diagnostics};
        return qv::RunDefiner(platform);
      });
}
