#ifndef QV_COMMON_PLATFORM_WIN32_INTERRUPT_LOCK_H_
#define QV_COMMON_PLATFORM_WIN32_INTERRUPT_LOCK_H_

namespace qv {

// On Windows an interruption is handled on a thread of its own while the program's thread
// runs on. While an instance lives, that handling waits; once the handling has begun, an
// instance waits for ever (the program is ending). The terminal view holds one around
// each write, so that nothing is drawn after the console has been given back, and the file
// services around each creation of a new file, so that none is made after the undo.
class InterruptLock {
 public:
  InterruptLock();
  ~InterruptLock();
  InterruptLock(const InterruptLock&) = delete;
  InterruptLock& operator=(const InterruptLock&) = delete;
};

}  // namespace qv

#endif  // QV_COMMON_PLATFORM_WIN32_INTERRUPT_LOCK_H_
