#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "common/runtime/attrib_command_line.h"
#include "common/platform/command_interpreter.h"
#include "common/runtime/run_time_error.h"
#include "common/platform/win32_directory.h"
#include "common/platform/win32_handle.h"

namespace qv {
namespace {

// `attributes` with FILE_ATTRIBUTE_READONLY set or cleared. FILE_ATTRIBUTE_NORMAL stands
// only alone, and zero would mean "leave the attributes as they are".
DWORD WithReadOnly(DWORD attributes, bool read_only) {
  attributes &= ~DWORD{FILE_ATTRIBUTE_NORMAL};
  attributes = read_only ? (attributes | FILE_ATTRIBUTE_READONLY)
                         : (attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

// Opens the entry at `path` itself (a reparse point is not followed) with `access`, and
// gives its attributes when it is a plain file.
std::optional<DWORD> OpenPlain(const std::wstring& path, DWORD access, DWORD share,
                               ScopedHandle& handle) {
  handle = ScopedHandle(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                    nullptr));
  FILE_ATTRIBUTE_TAG_INFO info;
  if (!handle.valid() ||
      !GetFileInformationByHandleEx(handle.get(), FileAttributeTagInfo, &info, sizeof info) ||
      !IsPlainFile(info.FileAttributes)) {
    return std::nullopt;
  }
  return info.FileAttributes;
}

// Sets or clears FILE_ATTRIBUTE_READONLY on the plain file at `path`. The entry itself is
// opened and changed through that handle, so what is checked is what is changed, and a
// link's or junction's target never is.
void ChangeReadOnly(const std::wstring& path, bool read_only) {
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  ScopedHandle handle;
  if (auto attributes =
          OpenPlain(path, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll, handle)) {
    FILE_BASIC_INFO info;
    if (!GetFileInformationByHandleEx(handle.get(), FileBasicInfo, &info, sizeof info)) return;
    const DWORD changed = WithReadOnly(info.FileAttributes, read_only);
    if (changed == info.FileAttributes) return;
    info.FileAttributes = changed;
    // Zero times are left as they are.
    info.CreationTime.QuadPart = info.LastAccessTime.QuadPart = 0;
    info.LastWriteTime.QuadPart = info.ChangeTime.QuadPart = 0;
    if (SetFileInformationByHandle(handle.get(), FileBasicInfo, &info, sizeof info)) return;
  } else if (handle.valid()) {
    return;  // opened, and no plain file
  }
  // Some systems (Wine, for an ordinary user) refuse to open a read-only file for changing
  // its attributes, yet change them by name. The entry is opened for reading first, without
  // letting anyone delete or rename it while it is held, and checked to be a plain file: the
  // name then still stands for the entry checked.
  auto attributes = OpenPlain(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, handle);
  if (!attributes) return;
  const DWORD changed = WithReadOnly(*attributes, read_only);
  if (changed != *attributes) SetFileAttributesW(path.c_str(), changed);
}

class Win32AttribCommand : public CommandInterpreter {
 public:
  void Run(std::string_view command_line) override {
    const AttribCommandLine command = ParseAttribCommandLine(command_line);
    // Like the DOS command, a bad name is the command's own failure, which nobody examines.
    if (!Win32Directory::IsPlainName(command.name)) return;
    ChangeReadOnly(dir_.Path(command.name), command.read_only);
  }

 private:
  Win32Directory dir_;
};

}  // namespace

std::unique_ptr<CommandInterpreter> NewWin32AttribCommand() {
  return std::make_unique<Win32AttribCommand>();
}

}  // namespace qv
