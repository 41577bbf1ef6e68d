#ifndef QV_COMMON_PLATFORM_WIN32_DIRECTORY_H_
#define QV_COMMON_PLATFORM_WIN32_DIRECTORY_H_

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "common/platform/win32_handle.h"

namespace qv {

// The kit's directory (the current directory), opened once and held open without delete
// sharing, so that it can be neither renamed nor removed while a program works in it:
// every name is looked up in it and nowhere else. Shared by the Windows file services and
// the attribute command.
class Win32Directory {
 public:
  // Opens the current directory. Throws RunTimeError when it cannot be opened.
  Win32Directory();
  Win32Directory(const Win32Directory&) = delete;
  Win32Directory& operator=(const Win32Directory&) = delete;

  // The full path of entry `name` of the directory, in the form that takes every name
  // literally. Throws RunTimeError 64 "Bad file name" for a name that is empty, has a
  // directory part or a drive, a character Windows refuses in names, or is a device
  // name (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, with or without an extension).
  // The file system itself matches names without regard to case, but for a directory
  // made to tell case apart: see Resolve.
  std::wstring Path(std::string_view name) const;

  // The name of the entry that `name` stands for: `name` itself when there is an entry of
  // that name, else the entry equal to it ignoring ASCII case (the first in byte order if
  // several), else `name`, for a file to be made. Throws as Path does.
  std::string Resolve(std::string_view name) const;

  // The entry other than `name` itself that equals it ignoring ASCII case, the first in
  // byte order if several; nothing when there is none or the directory cannot be read.
  std::optional<std::string> FindIgnoringCase(std::string_view name) const;

  // Whether Path takes `name`.
  static bool IsPlainName(std::string_view name);

  // The attributes of entry `path` (from Path), not following a reparse point, and the
  // entry's reparse tag when it is one (else 0); nothing when there is no such entry.
  // Throws RunTimeError for other failures.
  struct EntryAttributes {
    WIN32_FILE_ATTRIBUTE_DATA data;
    DWORD reparse_tag;
  };
  std::optional<EntryAttributes> Attributes(const std::wstring& path) const;

  // The directory's path in that form, ending in a backslash.
  const std::wstring& prefix() const { return prefix_; }

 private:
  ScopedHandle handle_;
  std::wstring prefix_;  // the directory's path ending in a backslash
};

// The form of directory path `path` (a full path: with a drive, a server's share, or
// already in the \\?\ form) in which every name is taken literally, ending in a backslash.
std::wstring LiteralDirectoryPrefix(std::wstring_view path);

// Whether a reparse point with tag `tag` is no file of its own: one that stands for another
// name (a symbolic link, a junction, a mount point), a socket or a special file of the
// Linux subsystem. The others (deduplicated, compressed, cloud files) are files whose data
// a driver of the system provides.
bool IsLinkOrSpecialReparseTag(DWORD tag);

// Whether `attributes`, with `reparse_tag` when they have FILE_ATTRIBUTE_REPARSE_POINT,
// describe a plain file: not a directory, not a link, junction or special file, not a
// device.
bool IsPlainFile(DWORD attributes, DWORD reparse_tag);

// Whether the file open on `handle` is a plain file. A handle that followed a link tells of
// the link's target: only one opened on the entry itself, or checked to be the same file as
// that, tells of the entry.
bool IsPlainFile(HANDLE handle);

}  // namespace qv

#endif  // QV_COMMON_PLATFORM_WIN32_DIRECTORY_H_
