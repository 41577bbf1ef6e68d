// qvdefine: the shape definer, started by the kit's game engine in the kit's directory.

#include <cstdio>

#include "common/program/program_main.h"
#include "definer/definer_run.h"

int main() {
  return qv::RunProgramMain("QVDEFINE", [](qv::Console& console, qv::FileSystem& files) {
    qv::DefinerPlatform platform{files, console, stderr};
    return qv::RunDefiner(platform);
  });
}
