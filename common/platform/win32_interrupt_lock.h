#ifndef QV_COMMON_PLATFORM_WIN32_INTERRUPT_LOCK_H_
#define QV_COMMON_PLATFORM_WIN32_INTERRUPT_LOCK_H_

namespace qv {

// On Windows an interruption is handled on a thread of its own while the program's thread
// runs on. While an instance lives, that handling waits; once the handling has begun, an
// instance waits for ever (the program is ending). The terminal view holds one while it
// sets up and gives back the console, and the file services around each creation of a new
// file, so that none is made after the undo. Never held across a call that may block
// for long: the handling of a closed window has a few seconds before the system ends the
// process.
class InterruptLock {
 public:
  InterruptLock();
  ~InterruptLock();
  InterruptLock(const InterruptLock&) = delete;
  InterruptLock& operator=(const InterruptLock&) = delete;
};

// Around one write to the console, which the user may hold up for as long as they like (a
// selection being made, the Pause key). None starts once the handling of an interruption
// has begun, so nothing is drawn after the console has been given back; a write under way
// is waited for only a short while, then the undo runs without it, writing nothing more
// to a console that holds writes back. Must not be made while an InterruptLock is held.
class ConsoleWriteGuard {
 public:
  ConsoleWriteGuard();
  ~ConsoleWriteGuard();
  ConsoleWriteGuard(const ConsoleWriteGuard&) = delete;
  ConsoleWriteGuard& operator=(const ConsoleWriteGuard&) = delete;
};

}  // namespace qv

#endif  // QV_COMMON_PLATFORM_WIN32_INTERRUPT_LOCK_H_
