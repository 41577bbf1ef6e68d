#ifndef QV_SPRITES_IMPORT_RUN_H_
#define QV_SPRITES_IMPORT_RUN_H_

#include <cstdio>

#include "sprites/sheet_options.h"

namespace qv::sprites {

// Exit statuses.
inline constexpr int kImportWritten = 0, kImportRefused = 1, kImportUsageError = 2;

// Reads the picture's shapes and writes OUTPUT (under a temporary name, renamed when it is
// complete); a refused picture writes nothing and leaves an existing OUTPUT as it was.
// Diagnostics go to `err`, "qvsprites: ...". Returns the exit status.
int RunImport(const ImportOptions& options, std::FILE* err);

}  // namespace qv::sprites

#endif  // QV_SPRITES_IMPORT_RUN_H_
