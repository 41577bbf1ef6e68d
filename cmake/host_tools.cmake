# The build tools of a cross build (font_embed, stamp_manifest, assemble_kit) and the native
# programs the Windows tests compare with, all built for the build machine.
#
# QV_HOST_TOOLS names the bin/ directory of a native build of this source tree. Unset, the
# cross build makes its own in host/, with the build machine's compilers.
set(QV_HOST_TOOLS "" CACHE PATH "bin/ of a native build of this project (empty: build one)")
set(QV_HOST_PROGRAMS font_embed stamp_manifest assemble_kit distribution_source qvverify qvdefine
    qvsprites palette_files)

if(QV_HOST_TOOLS)
  set(host_bin ${QV_HOST_TOOLS})
  add_custom_target(qv_host_build)
else()
  include(ExternalProject)
  set(host_bin ${PROJECT_BINARY_DIR}/host/bin)
  set(host_outputs)
  foreach(program IN LISTS QV_HOST_PROGRAMS)
    list(APPEND host_outputs ${host_bin}/${program})
  endforeach()
  # An empty toolchain and the plain compiler names: the build machine's own.
  ExternalProject_Add(qv_host_build
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${PROJECT_BINARY_DIR}/host
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DCMAKE_TOOLCHAIN_FILE=
               -DCMAKE_C_COMPILER=cc -DCMAKE_CXX_COMPILER=c++ -DQV_TESTS=OFF
    # Configured again first: a program added to the list since would be unknown to its
    # build files, which only its configure step writes.
    BUILD_COMMAND ${CMAKE_COMMAND} .
          COMMAND ${CMAKE_COMMAND} --build . --target ${QV_HOST_PROGRAMS} stamp
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${host_outputs})
endif()

foreach(program IN LISTS QV_HOST_PROGRAMS)
  add_executable(host_${program} IMPORTED GLOBAL)
  set_target_properties(host_${program} PROPERTIES IMPORTED_LOCATION ${host_bin}/${program})
  add_dependencies(host_${program} qv_host_build)
endforeach()
# Under the names a native build gives the tools, so the rules that run them stay the same.
foreach(tool font_embed stamp_manifest assemble_kit palette_files)
  add_executable(${tool} ALIAS host_${tool})
endforeach()
