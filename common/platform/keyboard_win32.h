#ifndef QV_COMMON_PLATFORM_KEYBOARD_WIN32_H_
#define QV_COMMON_PLATFORM_KEYBOARD_WIN32_H_

#include <memory>

#include "common/platform/keyboard.h"

namespace qv {

// The keyboard behind the Windows handle `input_handle`; NewKeyboard takes standard
// input's. On a console the wait looks at the console input without reading it, so the key
// stays queued; a shift key pressed alone counts, since the console reports it. A pipe is
// waited on until it has a byte or is closed, without reading; a file or device never holds
// the wait.
std::unique_ptr<Keyboard> NewWin32Keyboard(void* input_handle);

}  // namespace qv

#endif  // QV_COMMON_PLATFORM_KEYBOARD_WIN32_H_
