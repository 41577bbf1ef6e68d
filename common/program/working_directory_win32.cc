#include <windows.h>

#include <vector>

#include "common/platform/win32_text.h"
#include "common/program/working_directory.h"

namespace qv {

std::string WorkingDirectoryName() {
  // The wide name: the ANSI one would lose what the code page cannot spell.
  const DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return "";
  std::vector<wchar_t> name(needed);
  const DWORD length = GetCurrentDirectoryW(needed, name.data());
  if (length == 0 || length >= needed) return "";
  return Utf8FromWide(std::wstring_view(name.data(), length));
}

}  // namespace qv
