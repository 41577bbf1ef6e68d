# Cross-building for linux-armhf, 32-bit ARMv7 hard-float (32-bit Raspberry Pi OS), with Debian's
# g++-arm-linux-gnueabihf and the :armhf packages of the libraries:
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake
set(QV_CROSS_TRIPLE arm-linux-gnueabihf)
set(QV_CROSS_PROCESSOR armv7)
set(QV_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux_cross.cmake)
