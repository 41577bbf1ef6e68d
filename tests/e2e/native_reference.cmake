# What the programs make of a fixed set of inputs, kept in OUT/ for comparison: the Windows
# programs are compared with the native ones, and a cross build's with the native build's,
# byte for byte (tests/e2e/cross_architecture.cmake).
# A kit is assembled and stamped with its files' digests, and verified: the verification's
# screen and the marker it wrote go to OUT/verify/. Then qvdefine runs on each case's
# character file in each case's mode, its sprite file, snapshots and error lines kept in
# OUT/CASE/; then
# qvsprites draws the plain grid of the sprite file (grid.png) and imports it (import.chr).
# Last the kit's audit (OUT/audit.txt), and its audit once one file's content has changed
# (OUT/audit-changed.txt).
#   cmake -DHOST_BIN=... -DSAMPLES=... -DOUT=... -DCASES="small-11;..."
#         [-DPROGRAMS=... -DEMULATOR=...] -P native_reference.cmake
# HOST_BIN holds the build tools (assemble_kit, stamp_manifest); PROGRAMS (default HOST_BIN)
# the programs, which EMULATOR, when given, runs. A case is SIZE-MODE: SIZE "small" or
# "large" names tools/demo/shapes_SIZE.chr.
if(NOT PROGRAMS)
  set(PROGRAMS ${HOST_BIN})
endif()
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/verify)
set(kit ${OUT}/kit)
execute_process(COMMAND ${HOST_BIN}/assemble_kit ${kit} ${PROGRAMS}/qvverify ${PROGRAMS}/qvdefine
                RESULT_VARIABLE failed)
if(NOT failed)
  execute_process(COMMAND ${HOST_BIN}/stamp_manifest ${kit}/qvverify ${kit}/qvdefine ${kit}
                  RESULT_VARIABLE failed)
endif()
if(failed)
  message(FATAL_ERROR "assembling the kit: ${failed}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env QV_DISPLAY=none QV_SNAPSHOT=${OUT}/verify/screen
                        ${EMULATOR} ${kit}/qvverify
                WORKING_DIRECTORY ${kit} INPUT_FILE /dev/null RESULT_VARIABLE failed)
file(READ ${kit}/qvcon.qv_ status OFFSET 1344 LIMIT 1)
if(failed OR NOT status STREQUAL "V")
  message(FATAL_ERROR "the kit did not verify (${failed}, status '${status}')")
endif()
configure_file(${kit}/qvcon.qv_ ${OUT}/verify/qvcon.qv_ COPYONLY)
foreach(case IN LISTS CASES)
  string(REPLACE "-" ";" parts ${case})
  list(GET parts 0 size)
  list(GET parts 1 mode)
  file(MAKE_DIRECTORY ${OUT}/${case})
  configure_file(${SAMPLES}/shapes_${size}.chr ${kit}/qvchrdef.tmp COPYONLY)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env QV_DISPLAY=none QV_SCREEN_MODE=${mode}
                          QV_SNAPSHOT=${OUT}/${case}/screen ${EMULATOR} ${kit}/qvdefine
                  WORKING_DIRECTORY ${kit} INPUT_FILE /dev/null
                  ERROR_FILE ${OUT}/${case}/errors.txt RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "qvdefine ${case}: ${failed}")
  endif()
  if(EXISTS ${kit}/qvsprdef.tmp)
    file(RENAME ${kit}/qvsprdef.tmp ${OUT}/${case}/qvsprdef.tmp)
    execute_process(COMMAND ${EMULATOR} ${PROGRAMS}/qvsprites --grid --mode ${mode} --columns 3
                            --background 787458 qvsprdef.tmp grid.png
                    WORKING_DIRECTORY ${OUT}/${case} RESULT_VARIABLE failed)
    if(NOT failed)
      # The demonstration's large shape is character 10, its small ones 1 to 6.
      if(size STREQUAL "large")
        set(first 10)
      else()
        set(first 1)
      endif()
      execute_process(COMMAND ${EMULATOR} ${PROGRAMS}/qvsprites import --mode ${mode}
                              --cell ${size} --first ${first} --background 787458 grid.png
                              import.chr
                      WORKING_DIRECTORY ${OUT}/${case} RESULT_VARIABLE failed)
    endif()
    if(failed)
      message(FATAL_ERROR "qvsprites ${case}: ${failed}")
    endif()
  endif()
endforeach()

# The audit reads every file and compares its SHA-256 with the digest the build tools
# stamped. Then one byte of a file changes, its length kept: "different content", with the
# digest expected and the one found.
execute_process(COMMAND ${EMULATOR} ${kit}/qvverify --audit WORKING_DIRECTORY ${kit}
                INPUT_FILE /dev/null OUTPUT_FILE ${OUT}/audit.txt RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the audit of the kit failed (${failed})")
endif()
file(WRITE ${kit}/byte.tmp "X")
file(CHMOD ${kit}/game1.bas PERMISSIONS OWNER_READ OWNER_WRITE)
execute_process(COMMAND dd of=${kit}/game1.bas bs=1 seek=3 conv=notrunc status=none
                INPUT_FILE ${kit}/byte.tmp RESULT_VARIABLE failed)
file(REMOVE ${kit}/byte.tmp)
if(failed)
  message(FATAL_ERROR "changing game1.bas: ${failed}")
endif()
execute_process(COMMAND ${EMULATOR} ${kit}/qvverify --audit WORKING_DIRECTORY ${kit}
                INPUT_FILE /dev/null OUTPUT_FILE ${OUT}/audit-changed.txt
                RESULT_VARIABLE failed)
if(NOT failed EQUAL 1)
  message(FATAL_ERROR "the audit of the changed kit gave ${failed}, not 1")
endif()
