# How a directory of ours makes its library and its tests.

# A platform's files are named for it (keyboard_posix.cc, win32_directory.cc); each
# directory lists the ones it builds for the platform at hand, and no glob picks them up.
set(QV_PLATFORM_FILE_REGEX "(_posix|_win32)(_test)?\\.cc$|/(posix|win32)_[a-z0-9_]*\\.cc$")

# Sources of a directory: every .cc but tests, the program's main and platform files.
function(qv_sources out dir)
  file(GLOB all CONFIGURE_DEPENDS ${dir}/*.cc)
  list(FILTER all EXCLUDE REGEX "(_test|/main)\\.cc$")
  list(FILTER all EXCLUDE REGEX "${QV_PLATFORM_FILE_REGEX}")
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# qv_library(NAME DIR [SOURCES...]): a static library of DIR's sources and SOURCES.
function(qv_library name dir)
  qv_sources(sources ${dir})
  add_library(${name} STATIC ${sources} ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE qv_build_flags)
endfunction()

# A cross build lists its tests when they run (under the emulator), not while building.
if(CMAKE_CROSSCOMPILING)
  set(QV_DISCOVERY_MODE PRE_TEST)
else()
  set(QV_DISCOVERY_MODE POST_BUILD)
endif()

# qv_tests(NAME [DIRS dir...] [LIBS target...] [EXCLUDE regex] [PLATFORM_TESTS file...])
# A test program of every *_test.cc in DIRS (default: the current source directory) but a
# platform's and those matching EXCLUDE, plus the PLATFORM_TESTS, linked with LIBS. Nothing
# without QV_TESTS.
function(qv_tests name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "EXCLUDE" "DIRS;LIBS;PLATFORM_TESTS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "qv_tests(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT QV_TESTS)
    return()
  endif()
  if(NOT arg_DIRS)
    set(arg_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(tests)
  foreach(dir IN LISTS arg_DIRS)
    file(GLOB dir_tests CONFIGURE_DEPENDS ${dir}/*_test.cc)
    list(APPEND tests ${dir_tests})
  endforeach()
  list(FILTER tests EXCLUDE REGEX "${QV_PLATFORM_FILE_REGEX}")
  if(arg_EXCLUDE)
    list(FILTER tests EXCLUDE REGEX "${arg_EXCLUDE}")
  endif()
  list(APPEND tests ${arg_PLATFORM_TESTS})
  if(NOT tests)
    message(FATAL_ERROR "qv_tests(${name}): no tests in ${arg_DIRS}")
  endif()
  add_executable(${name} ${tests})
  target_link_libraries(${name} PRIVATE qv_build_flags ${arg_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} WORKING_DIRECTORY ${PROJECT_BINARY_DIR} DISCOVERY_TIMEOUT 60
                       DISCOVERY_MODE ${QV_DISCOVERY_MODE})
endfunction()
