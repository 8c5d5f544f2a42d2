# cmake -DDIR=FOLDER -P real_captures.cmake: passes when FOLDER holds real
# captures (*.hex); otherwise fails in CI and reports a skip elsewhere.
file(GLOB logs "${DIR}/*.hex")
if(logs)
  list(LENGTH logs n)
  message(STATUS "${n} real captures in ${DIR}")
  return()
endif()
if(NOT "$ENV{CI}" STREQUAL "" AND NOT "$ENV{CI}" STREQUAL "false" AND NOT "$ENV{CI}" STREQUAL "0")
  message(FATAL_ERROR "no real captures in ${DIR}: CI needs them (set ZELRDS_REAL_DATA_DIR)")
endif()
message(STATUS "real captures absent: no *.hex in ${DIR}; the tests that read them skip")
