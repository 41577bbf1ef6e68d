# What the toolchains of the Linux cross builds share (cmake/aarch64-linux-gnu.cmake and its
# siblings set QV_CROSS_TRIPLE, QV_CROSS_PROCESSOR and QV_CROSS_QEMU, then include this).
#
# The compilers are Debian's cross compilers; the libraries (libpng, zlib, nettle,
# GoogleTest) are the foreign architecture's own Debian packages, which multiarch puts under
# /usr/lib/TRIPLE and /usr/include/TRIPLE: the search roots are the cross prefix, where the
# compilers' C library lives, and /, where CMake's multiarch look-up finds those. A sysroot
# of unpacked packages (QV_CROSS_SYSROOT) stands in for / where the architecture's packages
# cannot be installed beside the host's.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${QV_CROSS_PROCESSOR})
set(CMAKE_LIBRARY_ARCHITECTURE ${QV_CROSS_TRIPLE})

set(CMAKE_C_COMPILER ${QV_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${QV_CROSS_TRIPLE}-g++)

if(QV_CROSS_SYSROOT)
  set(CMAKE_FIND_ROOT_PATH /usr/${QV_CROSS_TRIPLE} ${QV_CROSS_SYSROOT})
  # Its headers and libraries after the compilers' own.
  foreach(lang C CXX)
    set(CMAKE_${lang}_FLAGS_INIT
        "-idirafter ${QV_CROSS_SYSROOT}/usr/include/${QV_CROSS_TRIPLE} -idirafter ${QV_CROSS_SYSROOT}/usr/include")
  endforeach()
else()
  set(CMAKE_FIND_ROOT_PATH /usr/${QV_CROSS_TRIPLE} /)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The tests run under qemu's user-mode emulator. Plain qemu-ARCH, which loads the program's
# interpreter from / as a native start would: with -L and the cross prefix, the cross
# package's loader meets the newer multiarch C library, and every test that starts a thread
# or a process spins forever.
find_program(QV_QEMU NAMES ${QV_CROSS_QEMU} NO_CMAKE_FIND_ROOT_PATH)
if(QV_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QV_QEMU})
endif()
