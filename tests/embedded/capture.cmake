# The real capture of the device test, turned into block records at build
# time (capture_to_c.py); shared by the host and the device builds.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(ZELRDS_DEVICE_CAPTURE "${ZELRDS_REAL_DATA_DIR}/fr_F201_20200821_153144.hex"
    CACHE FILEPATH "Group log the device test decodes (one with PS and RadioText)")

# zelrds_capture_source(VAR): VAR names the generated C source.
function(zelrds_capture_source var)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/capture.c)
  add_custom_command(OUTPUT ${out}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tests/embedded/capture_to_c.py
            ${ZELRDS_DEVICE_CAPTURE} ${out}
    DEPENDS ${PROJECT_SOURCE_DIR}/tests/embedded/capture_to_c.py ${ZELRDS_DEVICE_CAPTURE}
    COMMENT "Block records of ${ZELRDS_DEVICE_CAPTURE}")
  set(${var} ${out} PARENT_SCOPE)
endfunction()
