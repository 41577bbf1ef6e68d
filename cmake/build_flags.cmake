# qv_build_flags: how every target of ours is compiled and linked (warnings, sanitizers, the
# release build's flags, the fuzzing instrumentation, the SIMD switch). Our targets link it;
# nothing is set on the whole tree, so the GoogleTest that the Windows build compiles from its
# sources keeps its own flags. cmake/release.cmake and cmake/fuzzing.cmake add their parts.
add_library(qv_build_flags INTERFACE)
include(${CMAKE_CURRENT_LIST_DIR}/release.cmake)
target_compile_options(qv_build_flags INTERFACE -Wall -Wextra -Wpedantic)

option(QV_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(QV_SANITIZE)
  target_compile_options(qv_build_flags INTERFACE -fsanitize=address,undefined
                         -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(qv_build_flags INTERFACE -fsanitize=address,undefined)
endif()

# The SSE2 fast paths are built where the compiler targets SSE2; OFF builds their scalar twins
# in their place, so that those are compiled and tested too (common/platform/simd.h).
option(QV_SIMD "Build the SSE2 fast paths (OFF: their scalar twins)" ON)
target_compile_definitions(qv_build_flags INTERFACE QV_SIMD=$<BOOL:${QV_SIMD}>)

if(WIN32)
  # Self-contained programs: the C++ runtime, winpthreads and libgcc linked in, no DLLs to
  # ship. Unused code dropped and no symbols kept: with the longer names "qvverify.exe" and
  # "qvdefine.exe" the manifest's size field holds six digits, so a program file must stay
  # below 1,000,000 bytes (the static runtime alone is more than that with symbols). No link
  # time in the PE header, so that the same source gives the same bytes.
  target_compile_options(qv_build_flags INTERFACE -ffunction-sections -fdata-sections)
  target_link_options(qv_build_flags INTERFACE -static -static-libgcc -static-libstdc++
                      LINKER:--gc-sections -s LINKER:--no-insert-timestamp)
endif()

# 64-bit file offsets and times on a 32-bit Linux (armhf): without them readdir fails with
# EOVERFLOW on a file system with 64-bit inode numbers, a stat of a file from beyond 2038 or
# of more than 2 GiB fails, and an offset past 2 GiB is cut short.
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND NOT WIN32)
  target_compile_definitions(qv_build_flags INTERFACE _FILE_OFFSET_BITS=64 _TIME_BITS=64)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/fuzzing.cmake)

# Stops the configure when a target in this source tree does not link qv_build_flags itself:
# it would be built without the warnings, and without the sanitizers it is linked with.
function(qv_check_build_flags dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      get_target_property(libraries ${target} LINK_LIBRARIES)
      if(NOT "qv_build_flags" IN_LIST libraries)
        message(FATAL_ERROR "${target} (${dir}) does not link qv_build_flags")
      endif()
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${subdirectory} NORMALIZE ours)
    if(ours)
      qv_check_build_flags(${subdirectory})
    endif()
  endforeach()
endfunction()
