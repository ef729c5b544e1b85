# rirevozove.hpp compiled as C++17 stops with one error, the one that names
# C++20, and not a wall of errors about the C++20 it uses.
#   cmake -DCXX=... -DINCLUDE_DIR=... -DSCRATCH=... -P cxx_standard_error.cmake
cmake_minimum_required(VERSION 3.25)
file(MAKE_DIRECTORY ${SCRATCH})
file(WRITE ${SCRATCH}/cxx17.cpp "#include <rirevozove.hpp>\nint main() { return 0; }\n")
execute_process(COMMAND ${CXX} -std=c++17 -fsyntax-only -I${INCLUDE_DIR} ${SCRATCH}/cxx17.cpp
  RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_VARIABLE out)
string(REPLACE ";" "," err "${err}")
string(REPLACE ";" "," out "${out}")
string(REGEX MATCHALL "[^\n]*:[0-9]+:[0-9]+: (fatal )?error:[^\n]*" errors "${err}${out}")
list(LENGTH errors n)
if(status EQUAL 0 OR NOT n EQUAL 1 OR NOT errors MATCHES "C\\+\\+20")
  message(FATAL_ERROR "rirevozove.hpp as C++17 gave status ${status} and ${n} errors:\n${err}${out}")
endif()
message(STATUS "as C++17: ${errors}")
