# Runs check_printers.py in gdb's batch mode on a program, with auto-load
# allowed under SAFE_PATH alone and, when SCRIPTS_DIR is given, that as
# gdb's auto-load directory; the printers must be loaded from EXPECT_SCRIPT.
# Says "gdb test skipped" (which the test takes for a skip) when there is
# no gdb, or no Python in it.
#   cmake -DGDB=... -DPROGRAM=... -DCHECK=<check_printers.py> -DSAFE_PATH=...
#         -DEXPECT_SCRIPT=... [-DSCRIPTS_DIR=...] -P gdb_session.cmake
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/gdb_usable.cmake)
if(NOT gdb_usable)
  return()
endif()

set(options -batch -nx -iex "set auto-load safe-path ${SAFE_PATH}")
if(SCRIPTS_DIR)
  list(APPEND options -iex "set auto-load scripts-directory ${SCRIPTS_DIR}")
endif()
execute_process(COMMAND ${GDB} ${options} -x ${CHECK} ${PROGRAM}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
string(REGEX REPLACE "([][+.*?^$()|\\\\])" "\\\\\\1" script_pattern "${EXPECT_SCRIPT}")
if(NOT status EQUAL 0 OR NOT out MATCHES "\nprinters checked\n"
   OR NOT out MATCHES "\nYes +${script_pattern} *\n")
  message(FATAL_ERROR "gdb exited with ${status}; the printers must come from "
    "${EXPECT_SCRIPT}.\n--- stdout:\n${out}\n--- stderr:\n${err}")
endif()
message(STATUS "printers checked, loaded from ${EXPECT_SCRIPT}")
