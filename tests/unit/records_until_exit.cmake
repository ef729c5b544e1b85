# Runs records_until_exit with its standard output in a file: it must exit
# 0, write nothing on standard error and leave every line it wrote.
#   cmake -DPROGRAM=... [-DEMULATOR=a|b|c] -DSCRATCH=... -P records_until_exit.cmake
cmake_minimum_required(VERSION 3.25)
file(MAKE_DIRECTORY ${SCRATCH})
string(REPLACE "|" ";" emulator "${EMULATOR}")
get_filename_component(name ${PROGRAM} NAME)
set(out ${SCRATCH}/${name}.out)
execute_process(COMMAND ${emulator} ${PROGRAM} OUTPUT_FILE ${out}
  RESULT_VARIABLE status ERROR_VARIABLE err)
file(READ ${out} text)
string(REGEX MATCHALL "user [0-9]+\n" users "${text}")
list(LENGTH users user_lines)
if(NOT status EQUAL 0 OR NOT err STREQUAL "" OR NOT user_lines EQUAL 103
    OR NOT text MATCHES "found 103 of 103, check 1\n$")
  message(FATAL_ERROR "${name} ended with status ${status}, ${user_lines} lines of users "
    "on standard output, and on standard error:\n${err}\nits standard output: "
    "[${text}]")
endif()
message(STATUS "${name}: status 0, every line written")
