/*
 * Converts the UTF-8 path to wide characters for _wfopen; binary mode keeps line endings
 * untranslated.
 */
#include <windows.h>

#include <cstdio>

#include "common/platform/utf8_file.h"
#include "common/platform/win32_error.h"
#include "common/platform/win32_text.h"

namespace qv {

std::FILE* OpenForReading(const std::string& path) {
  return _wfopen(WideFromUtf8(path).c_str(), L"rb");
}

}  // namespace qv
