#ifndef QV_COMMON_PLATFORM_KEYBOARD_POSIX_H_
#define QV_COMMON_PLATFORM_KEYBOARD_POSIX_H_

#include <memory>

#include "common/platform/keyboard.h"

namespace qv {

// The keyboard behind file descriptor `in_fd`; NewKeyboard takes standard input's. On a
// terminal the wait switches to non-canonical mode without echo and restores the terminal
// with TCSANOW, so the key stays queued; on anything else it waits until the input is
// readable or ended, without reading.
std::unique_ptr<Keyboard> NewPosixKeyboard(int in_fd);

}  // namespace qv

#endif  // QV_COMMON_PLATFORM_KEYBOARD_POSIX_H_
