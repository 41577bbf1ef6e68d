# Cross-building for linux-arm64, 64-bit Raspberry Pi OS and ARM Chromebooks, with Debian's
# g++-aarch64-linux-gnu and the :arm64 packages of the libraries:
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(QV_CROSS_TRIPLE aarch64-linux-gnu)
set(QV_CROSS_PROCESSOR aarch64)
set(QV_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux_cross.cmake)
