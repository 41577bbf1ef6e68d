#include <windows.h>

#include <memory>
#include <string>

#include "common/runtime/attrib_command_line.h"
#include "common/platform/command_interpreter.h"
#include "common/runtime/run_time_error.h"
#include "common/platform/win32_directory.h"
#include "common/platform/win32_handle.h"

namespace qv {
namespace {

// Sets or clears FILE_ATTRIBUTE_READONLY on the plain file at `path`. The entry itself is
// opened (a reparse point is not followed) and changed through that handle, so what is
// checked is what is changed, and a link's or junction's target never is.
void ChangeReadOnly(const std::wstring& path, bool read_only) {
  ScopedHandle handle(
      CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.valid()) return;
  FILE_BASIC_INFO info;
  if (!GetFileInformationByHandleEx(handle.get(), FileBasicInfo, &info, sizeof info) ||
      !IsPlainFile(info.FileAttributes)) {
    return;
  }
  DWORD attributes = read_only ? (info.FileAttributes | FILE_ATTRIBUTE_READONLY)
                               : (info.FileAttributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  if (attributes == info.FileAttributes) return;
  // Zero would mean "leave the attributes as they are".
  info.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
  // Zero times are left as they are.
  info.CreationTime.QuadPart = info.LastAccessTime.QuadPart = 0;
  info.LastWriteTime.QuadPart = info.ChangeTime.QuadPart = 0;
  SetFileInformationByHandle(handle.get(), FileBasicInfo, &info, sizeof info);
}

class Win32AttribCommand : public CommandInterpreter {
 public:
  void Run(std::string_view command_line) override {
    const AttribCommandLine command = ParseAttribCommandLine(command_line);
    // Like the DOS command, a bad name is the command's own failure, which nobody examines.
    std::wstring path;
    try {
      path = dir_.Path(command.name);
    } catch (const RunTimeError&) {
      return;
    }
    ChangeReadOnly(path, command.read_only);
  }

 private:
  Win32Directory dir_;
};

}  // namespace

std::unique_ptr<CommandInterpreter> NewWin32AttribCommand() {
  return std::make_unique<Win32AttribCommand>();
}

std::unique_ptr<CommandInterpreter> NewAttribCommand() { return NewWin32AttribCommand(); }

}  // namespace qv
