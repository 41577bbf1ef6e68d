#ifndef QV_COMMON_PLATFORM_TERMINAL_DEVICE_POSIX_H_
#define QV_COMMON_PLATFORM_TERMINAL_DEVICE_POSIX_H_

#include <memory>

#include "common/platform/terminal_device.h"

namespace qv {

// The terminal behind file descriptor `out_fd`; NewTerminalDevice takes standard output's.
std::unique_ptr<TerminalDevice> NewPosixTerminalDevice(int out_fd);

}  // namespace qv

#endif  // QV_COMMON_PLATFORM_TERMINAL_DEVICE_POSIX_H_
