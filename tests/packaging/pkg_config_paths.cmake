# pkg_config_paths(<file> <root> <where> <variable>|<expected>...): each
# variable that pkg-config gives for rirevozove is the expected path, whole
# and clean, and names something that is there below <root> (empty for the
# path as it is); each is then set in the caller's scope as
# pkg_config_<variable>. <file> says in a failure which pkg-config file was
# read, <where> where its paths were looked for.
function(pkg_config_paths file root where)
  foreach(case IN LISTS ARGN)
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 variable)
    list(GET case 1 expected)
    execute_process(COMMAND pkg-config --variable=${variable} rirevozove
      OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    if(NOT value STREQUAL expected)
      message(FATAL_ERROR "${file}'s ${variable} is [${value}], not [${expected}]")
    endif()
    if(NOT EXISTS "${root}${value}")
      message(FATAL_ERROR "${file}'s ${variable} names nothing ${where}: ${value}")
    endif()
    set(pkg_config_${variable} "${value}" PARENT_SCOPE)
  endforeach()
endfunction()
