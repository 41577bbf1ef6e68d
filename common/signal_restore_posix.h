#ifndef QV_COMMON_SIGNAL_RESTORE_POSIX_H_
#define QV_COMMON_SIGNAL_RESTORE_POSIX_H_

#include <cstddef>
#include <string_view>

namespace qv {

// While an instance lives, SIGINT, SIGTERM and SIGHUP first put the terminal back as the
// instance says and then take the action they had before, so an interrupted program still
// ends as the signal demands but leaves a usable terminal behind. Instances may overlap
// (a key wait inside the terminal view): on a signal the newest undoes its part first. A
// signal that the process ignores stays ignored. Not thread-safe; the programs have one
// thread.
class SignalRestore {
 public:
  // The longest sequence WriteOnSignal keeps.
  static constexpr std::size_t kMaxBytes = 64;

  // On a signal, write `bytes` (cut to kMaxBytes) to `fd`.
  struct WriteOnSignal {
    int fd;
    std::string_view bytes;
  };
  // On a signal, give terminal `fd` back the attributes it has when the instance is made;
  // nothing when `fd` is no terminal.
  struct KeepTerminalAttributes {
    int fd;
  };

  explicit SignalRestore(WriteOnSignal undo);
  explicit SignalRestore(KeepTerminalAttributes undo);
  SignalRestore(const SignalRestore&) = delete;
  SignalRestore& operator=(const SignalRestore&) = delete;
  ~SignalRestore();

 private:
  int id_;  // -1: nothing to undo
};

}  // namespace qv

#endif  // QV_COMMON_SIGNAL_RESTORE_POSIX_H_
