# What the native (Linux) programs make, for the Windows programs to be compared with: a
# verified kit, then qvdefine on each case's character file in each case's mode, its sprite
# file and snapshots kept in OUT/CASE/; then qvsprites' plain grid of the sprite file
# (grid.png) and its import (import.chr).
#   cmake -DHOST_BIN=... -DSAMPLES=... -DOUT=... -DCASES="small-11;..." -P native_reference.cmake
# A case is SIZE-MODE: SIZE "small" or "large" names tools/demo/shapes_SIZE.chr.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
set(kit ${OUT}/kit)
execute_process(COMMAND ${HOST_BIN}/assemble_kit ${kit} ${HOST_BIN}/qvverify ${HOST_BIN}/qvdefine
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "assemble_kit: ${failed}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env QV_DISPLAY=none ${kit}/qvverify
                WORKING_DIRECTORY ${kit} INPUT_FILE /dev/null RESULT_VARIABLE failed)
file(READ ${kit}/qvcon.qv_ status OFFSET 1344 LIMIT 1)
if(failed OR NOT status STREQUAL "V")
  message(FATAL_ERROR "the native kit did not verify (${failed}, status '${status}')")
endif()
foreach(case IN LISTS CASES)
  string(REPLACE "-" ";" parts ${case})
  list(GET parts 0 size)
  list(GET parts 1 mode)
  file(MAKE_DIRECTORY ${OUT}/${case})
  configure_file(${SAMPLES}/shapes_${size}.chr ${kit}/qvchrdef.tmp COPYONLY)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env QV_DISPLAY=none QV_SCREEN_MODE=${mode}
                          QV_SNAPSHOT=${OUT}/${case}/screen ${kit}/qvdefine
                  WORKING_DIRECTORY ${kit} INPUT_FILE /dev/null RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "qvdefine ${case}: ${failed}")
  endif()
  if(EXISTS ${kit}/qvsprdef.tmp)
    file(RENAME ${kit}/qvsprdef.tmp ${OUT}/${case}/qvsprdef.tmp)
    execute_process(COMMAND ${HOST_BIN}/qvsprites --grid --mode ${mode} --columns 3
                            --background 787458 qvsprdef.tmp grid.png
                    WORKING_DIRECTORY ${OUT}/${case} RESULT_VARIABLE failed)
    if(NOT failed)
      # The demonstration's large shape is character 10, its small ones 1 to 6.
      if(size STREQUAL "large")
        set(first 10)
      else()
        set(first 1)
      endif()
      execute_process(COMMAND ${HOST_BIN}/qvsprites import --mode ${mode} --cell ${size}
                              --first ${first} --background 787458 grid.png import.chr
                      WORKING_DIRECTORY ${OUT}/${case} RESULT_VARIABLE failed)
    endif()
    if(failed)
      message(FATAL_ERROR "qvsprites ${case}: ${failed}")
    endif()
  endif()
endforeach()
