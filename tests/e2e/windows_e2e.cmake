# End-to-end runs of the Windows programs, started as a console starts them, in copies of a
# kit the build assembles; compared with what the native programs make of the same input.
set(e2e_kit ${PROJECT_BINARY_DIR}/e2e-kit)
add_custom_command(OUTPUT ${e2e_kit}.assembled
  COMMAND assemble_kit ${e2e_kit} $<TARGET_FILE:qvverify> $<TARGET_FILE:qvdefine>
  COMMAND stamp_manifest ${e2e_kit}/qvverify.exe ${e2e_kit}/qvdefine.exe
  COMMAND ${CMAKE_COMMAND} -E touch ${e2e_kit}.assembled
  DEPENDS ${PROJECT_BINARY_DIR}/qvverify.stamped
  COMMENT "Assembling the kit the Windows end-to-end tests copy")
add_custom_target(e2e_kit ALL DEPENDS ${e2e_kit}.assembled)
add_dependencies(e2e_kit stamp qv_host_build)

# Under Wine the build's paths are reached through drive Z:, the root of the host.
if(CMAKE_CROSSCOMPILING)
  set(drive Z:)
else()
  set(drive)
endif()
set(reference ${PROJECT_BINARY_DIR}/native-reference)
set(reference_cases small-11 small-12 small-13 large-11 large-12 large-13)
string(REPLACE ";" "," reference_list "${reference_cases}")

add_executable(e2e_tests e2e/windows_kit_win32_test.cc e2e/program_runner_win32.cc)
target_include_directories(e2e_tests PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(e2e_tests PRIVATE qv_build_flags qv_test_support qv_verifier psapi GTest::gtest
  GTest::gtest_main)
target_compile_definitions(e2e_tests PRIVATE
  QV_VERIFY_BIN="${drive}$<TARGET_FILE:qvverify>"
  QV_DEFINE_BIN="${drive}$<TARGET_FILE:qvdefine>"
  QV_SPRITES_BIN="${drive}$<TARGET_FILE:qvsprites>"
  QV_KIT_TEMPLATE="${drive}${e2e_kit}"
  QV_SAMPLES_DIR="${drive}${PROJECT_SOURCE_DIR}/tools/demo"
  QV_REFERENCE_DIR="${drive}${reference}"
  QV_REFERENCE_CASES="${reference_list}")
add_dependencies(e2e_tests e2e_kit qvsprites)
gtest_discover_tests(e2e_tests WORKING_DIRECTORY ${PROJECT_BINARY_DIR} DISCOVERY_TIMEOUT 60
  DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED native_reference)

# The native programs' sprite files and snapshots for the same input, made before the runs.
get_target_property(host_qvdefine host_qvdefine IMPORTED_LOCATION)
get_filename_component(host_bin ${host_qvdefine} DIRECTORY)
add_test(NAME native_reference
  COMMAND ${CMAKE_COMMAND} -DHOST_BIN=${host_bin} -DSAMPLES=${PROJECT_SOURCE_DIR}/tools/demo
          -DOUT=${reference} "-DCASES=${reference_cases}"
          -P ${CMAKE_CURRENT_SOURCE_DIR}/e2e/native_reference.cmake)
set_tests_properties(native_reference PROPERTIES FIXTURES_SETUP native_reference)
