# What the Windows build needs beyond the compiler, from Debian's packages: GoogleTest built
# from its sources (googletest) and stb_image_write for snapshot PNGs (libstb-dev).
set(QV_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(QV_STB_INCLUDE_DIR /usr/include/stb CACHE PATH "Directory of stb_image_write.h")

set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# It defines GTest::gtest and GTest::gtest_main as the installed package does.
add_subdirectory(${QV_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

if(NOT EXISTS ${QV_STB_INCLUDE_DIR}/stb_image_write.h)
  message(FATAL_ERROR "stb_image_write.h not in ${QV_STB_INCLUDE_DIR} (install libstb-dev)")
endif()
add_library(qv_stb INTERFACE)
# A system directory: the library's own warnings are not ours.
target_include_directories(qv_stb SYSTEM INTERFACE ${QV_STB_INCLUDE_DIR})
