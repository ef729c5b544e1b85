# Sets gdb_usable: whether GDB names a gdb with Python. When it does not,
# says "gdb test skipped", which the tests take for a skip.
set(gdb_usable FALSE)
if(NOT GDB)
  message(STATUS "gdb test skipped: no gdb on this machine")
  return()
endif()
execute_process(COMMAND ${GDB} -batch -nx -ex "python print('python' + ' here')"
  OUTPUT_VARIABLE gdb_python_out ERROR_VARIABLE gdb_python_out RESULT_VARIABLE gdb_python_status)
if(NOT gdb_python_status EQUAL 0 OR NOT gdb_python_out MATCHES "python here")
  message(STATUS "gdb test skipped: ${GDB} has no Python")
  return()
endif()
set(gdb_usable TRUE)
