# Cross-building for s390x, big-endian, which runs the suite under qemu to show that no file
# format, digest or block depends on the machine's byte order (no kit ships for it). Debian's
# g++-s390x-linux-gnu, and the libraries of a sysroot of unpacked s390x packages, which
# tools/install_dependencies.sh s390x makes:
#   cmake -S . -B build-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake
set(QV_CROSS_TRIPLE s390x-linux-gnu)
set(QV_CROSS_PROCESSOR s390x)
set(QV_CROSS_QEMU qemu-s390x)
if(NOT QV_CROSS_SYSROOT)
  if(DEFINED ENV{QV_CROSS_SYSROOT})
    set(QV_CROSS_SYSROOT $ENV{QV_CROSS_SYSROOT})
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(QV_CROSS_SYSROOT $ENV{XDG_CACHE_HOME}/quorva/s390x-sysroot)
  else()
    set(QV_CROSS_SYSROOT $ENV{HOME}/.cache/quorva/s390x-sysroot)
  endif()
endif()
if(NOT EXISTS ${QV_CROSS_SYSROOT}/.packages)
  message(FATAL_ERROR "No s390x sysroot in ${QV_CROSS_SYSROOT}: "
          "tools/install_dependencies.sh s390x makes it")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/linux_cross.cmake)
