#ifndef QV_COMMON_PLATFORM_UNDO_ON_INTERRUPT_H_
#define QV_COMMON_PLATFORM_UNDO_ON_INTERRUPT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

// What an interrupted program undoes before it ends. An interruption is a request from
// outside to end the program at once: SIGINT, SIGTERM, SIGHUP and SIGQUIT on POSIX;
// Ctrl+C, Ctrl+Break, the closing of the console window, logging off and shutting down on
// Windows.
//
// While an instance lives, an interruption first carries out the instance's undo and then
// ends the program as the interruption demands (on POSIX the signal takes the action it
// had before, so the exit status tells of the signal). An interruption that the process
// ignores stays ignored, and then nothing is undone. On Windows, while the user holds up
// the console's output (a selection, the Pause key) past a short while, the bytes are not
// written, since the console would hold them too; the rest is undone. Instances may
// overlap (a key wait inside the terminal view): the newest undoes its part first. At most
// kMaxInstances live at once; one more undoes nothing.
//
// A stop from the terminal (Ctrl-Z, SIGTSTP, on POSIX) gives the terminal back the same way
// (the bytes are written, the terminal mode restored) but removes no file; the program is
// then stopped as the signal asks, and when it continues (SIGCONT) takes the terminal again:
// each terminal mode is set back to what it was at the stop, and each WriteBytes instance
// writes its `again` bytes, oldest first.
//
// The undo runs where almost nothing is allowed (a signal handler, or another thread), so
// everything it needs is taken when the instance is made: the bytes are copied and the
// directory of a file to remove is fixed then. Instances are made and destroyed on the
// program's one thread.
class UndoOnInterrupt {
 public:
  static constexpr int kMaxInstances = 8;
  // The longest byte sequence or file name an instance keeps.
  static constexpr std::size_t kMaxBytes = 64;

  // Write `bytes` (cut to kMaxBytes) to file descriptor `fd`, for a terminal view that
  // must leave the screen as it found it; after a stop, write `again` to take it back.
  struct WriteBytes {
    int fd;
    std::string_view bytes;
    std::string_view again = {};
  };
  // Give terminal `fd` back the mode it has when the instance is made; nothing when `fd`
  // is no terminal. On Windows a console's output also gets its cursor, colours and code
  // page back, and is shown again in place of a screen buffer the program drew on.
  struct KeepTerminalMode {
    int fd;
  };
  // Remove the file `name` from the directory that is current when the instance is made,
  // if it is there: a file that the run would leave half-written. A symbolic link of that
  // name is removed itself, never its target. A name that is empty, longer than kMaxBytes
  // or not a plain file name ("/", "\\", "." and "..") undoes nothing.
  struct RemoveFile {
    std::string_view name;
  };

  explicit UndoOnInterrupt(WriteBytes undo);
  explicit UndoOnInterrupt(KeepTerminalMode undo);
  explicit UndoOnInterrupt(RemoveFile undo);
  UndoOnInterrupt(const UndoOnInterrupt&) = delete;
  UndoOnInterrupt& operator=(const UndoOnInterrupt&) = delete;
  ~UndoOnInterrupt();

  // Replaces the `again` bytes of a WriteBytes instance, at any length: a view whose
  // picture changes gives the bytes that draw it anew.
  void SetAgain(std::string_view again);

 private:
  int id_;  // -1: nothing to undo
  std::string again_;
};

}  // namespace qv

#endif  // QV_COMMON_PLATFORM_UNDO_ON_INTERRUPT_H_
