# A cross build's programs, run under the emulator, make what the native build's make of the
# same inputs, byte for byte: the marker, the screens (text and PNG), the sprite files, the
# error lines, qvsprites' grids and imports, and the audits with their SHA-256 digests. So
# no file format, digest or block depends on the machine's word size or byte order.
get_target_property(host_qvdefine host_qvdefine IMPORTED_LOCATION)
get_filename_component(host_bin ${host_qvdefine} DIRECTORY)
set(outputs ${PROJECT_BINARY_DIR}/cross-architecture)
set(cases small-3 small-11 small-12 small-13 large-3 large-11 large-12 large-13)
foreach(side native target)
  if(side STREQUAL target)
    set(programs -DPROGRAMS=${PROJECT_BINARY_DIR}/bin "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}")
  else()
    set(programs)
  endif()
  add_test(NAME cross_architecture_${side}_outputs
    COMMAND ${CMAKE_COMMAND} -DHOST_BIN=${host_bin} -DSAMPLES=${PROJECT_SOURCE_DIR}/tools/demo
            -DOUT=${outputs}/${side} "-DCASES=${cases}" ${programs}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/e2e/native_reference.cmake)
  set_tests_properties(cross_architecture_${side}_outputs PROPERTIES
                       FIXTURES_SETUP cross_architecture_outputs)
endforeach()
# The kits differ in their programs only; what the programs made is outside them.
add_test(NAME CrossArchitectureOutputsAreTheNativeOnes
  COMMAND diff -r --exclude=kit ${outputs}/native ${outputs}/target)
set_tests_properties(CrossArchitectureOutputsAreTheNativeOnes PROPERTIES
                     FIXTURES_REQUIRED cross_architecture_outputs)
