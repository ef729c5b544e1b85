# checked_library_stops(<program> <checked library directory>): the program,
# linked against the default library, runs to its end as it is, and run
# against the checked library by LD_LIBRARY_PATH, as the README shows, is
# stopped by abort() with the checked library's one line naming the call
# (misuse.c's mistake).
function(checked_library_stops program checked_dir)
  if(NOT EXISTS ${checked_dir}/rirevozove.so)
    message(FATAL_ERROR "no checked library in ${checked_dir}")
  endif()
  execute_process(COMMAND ${program}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT out STREQUAL "key length kept: 0\n")
    message(FATAL_ERROR "${program} with the default library: status ${status}\n${out}${err}")
  endif()
  set(ENV{LD_LIBRARY_PATH} ${checked_dir})
  execute_process(COMMAND ${program}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  unset(ENV{LD_LIBRARY_PATH})
  if(NOT status STREQUAL "Subprocess aborted"
     OR NOT err STREQUAL "zelvarke_init_entry: key length is not 0 to 15\n")
    message(FATAL_ERROR "${program} against ${checked_dir} was not stopped by the check "
      "(status ${status}):\n${out}${err}")
  endif()
  message(STATUS "against ${checked_dir}, the mistake was stopped: ${err}")
endfunction()
