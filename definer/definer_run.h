#ifndef QV_DEFINER_DEFINER_RUN_H_
#define QV_DEFINER_DEFINER_RUN_H_

#include <cstdio>
#include <string_view>

#include "common/platform/file_system.h"
#include "common/screen/console.h"
#include "definer/record_stages.h"

namespace qv {

inline constexpr std::string_view kCharacterFileName = "qvchrdef.tmp";
inline constexpr std::string_view kSpriteFileName = "qvsprdef.tmp";
// What the definer run touches; main builds the real ones, tests pass doubles.
struct DefinerPlatform {
  FileSystem& files;
  Console& console;
  std::FILE* diagnostics;  // the real cause of a failure, one line after the error screen
  const RecordStages* stages = nullptr;  // nothing: the program's own
};

// The whole life of qvdefine: the marker gate, the header, the record loop and the
// terminator, or the gate's refusal, or the error screen. Returns the exit status, 0.
int RunDefiner(DefinerPlatform& platform);

}  // namespace qv

#endif  // QV_DEFINER_DEFINER_RUN_H_
