#include "common/program/screenless_main.h"

#include <cstdio>
#include <string>

#include "common/runtime/ascii_case.h"
#include "common/runtime/run_time_error.h"

namespace qv {

int RunScreenlessWith(std::string_view program,
                      const std::function<std::unique_ptr<FileSystem>()>& open_files,
                      const std::function<int(FileSystem& files)>& run) {
  try {
    auto files = open_files();
    return run(*files);
  } catch (const RunTimeError& error) {
    std::fprintf(stderr, "%s: %s\n", LowerAscii(program).c_str(), error.what());
    return kScreenlessFailureExitStatus;
  }
}

}  // namespace qv
