# Runs a program and checks that it succeeds and prints exactly the
# expected text.
#   cmake -DPROGRAM=... -DEXPECTED=file [-DEMULATOR=...] -P output_matches.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${EMULATOR} "${PROGRAM}"
  OUTPUT_VARIABLE output RESULT_VARIABLE status)
file(READ "${EXPECTED}" expected)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} exited with ${status}; it printed:\n${output}")
endif()
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "${PROGRAM} printed:\n${output}\nbut the README shows:\n${expected}")
endif()
message(STATUS "${PROGRAM} printed what the README shows")
