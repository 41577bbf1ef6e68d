# The build of the programs that go into a kit (QV_RELEASE=ON, made by tools/build_release.sh):
# optimised, no debug information, stripped when linked, and self-contained (on Linux the C
# library linked in as well). The same source gives the same bytes in any directory, for any
# user: no build paths, times, host names or build ids reach the binaries. No step after the
# link may change a byte, since the verifier carries the programs' exact lengths. Its flags go
# on qv_build_flags (cmake/build_flags.cmake includes this file).
option(QV_RELEASE "Build the programs as they ship" OFF)

# Static archives without times, owners or modes, so that the libraries built on the way are
# the same from build to build too.
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcD <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qD <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_FINISH "<CMAKE_RANLIB> -D <TARGET>")
endforeach()

if(QV_RELEASE)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "" FORCE)
  # The longer prefix is named last: GCC takes the last map that matches, Clang the longest.
  target_compile_options(qv_build_flags INTERFACE -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
                         -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
  # -s strips at the link itself; the C++ and GCC runtimes are linked in.
  target_link_options(qv_build_flags INTERFACE -s -static-libstdc++ -static-libgcc)
  if(NOT WIN32)
    # The C library too: a program the engine starts for a few hundred shapes spent most of
    # its time over a process start in loading and relocating the shared libraries (93 page
    # faults against 55 static). The programs use nothing of the C library that needs its
    # shared parts (no name services, no locales, no dlopen).
    target_link_options(qv_build_flags INTERFACE -static LINKER:--build-id=none)
  endif()
  # No run path into the build tree.
  set(CMAKE_SKIP_BUILD_RPATH ON)
  # libpng and zlib linked in as well: a kit must run where they are not installed.
  set(QV_SAVED_LIBRARY_SUFFIXES ${CMAKE_FIND_LIBRARY_SUFFIXES})
  set(CMAKE_FIND_LIBRARY_SUFFIXES ${CMAKE_STATIC_LIBRARY_SUFFIX})
endif()
