# Checks the built library's dynamic interface: it defines exactly the names
# of the linker script, under its version node, and needs libc alone.
#   cmake -DLIBRARY=... -DMAP=... -DNM=... -DREADELF=... -P exports.cmake
cmake_minimum_required(VERSION 3.25)

file(READ "${MAP}" map)
string(REGEX MATCH "\n([A-Z0-9_]+) {" node "${map}")
set(node "${CMAKE_MATCH_1}")
string(REGEX MATCH "global:([^}]*)local:" globals "${map}")
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*" expected "${CMAKE_MATCH_1}")
list(APPEND expected "${node}")
list(SORT expected)

include(${CMAKE_CURRENT_LIST_DIR}/dynamic_symbols.cmake)
dynamic_symbols("${LIBRARY}" "${NM}" symbols)
set(defined)
set(tagged)
foreach(symbol IN LISTS symbols)
  string(REGEX REPLACE "^. ([A-Za-z_][A-Za-z0-9_]*)(@@?[A-Z0-9_]+)?$" "\\1" name "${symbol}")
  list(APPEND defined "${name}")
  if(symbol MATCHES "zelvark[a-z_]*@@?${node}$")
    list(APPEND tagged "${name}")
  endif()
endforeach()
list(SORT defined)

if(NOT defined STREQUAL expected)
  message(FATAL_ERROR "exported names differ\n  expected: ${expected}\n  defined:  ${defined}")
endif()

list(LENGTH tagged tagged_count)
list(LENGTH expected expected_count)
math(EXPR function_count "${expected_count} - 1")
if(NOT tagged_count EQUAL function_count)
  message(FATAL_ERROR "not every name carries the version node:\n${symbols}")
endif()

execute_process(COMMAND "${READELF}" -d "${LIBRARY}"
  OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[([^]]*)\\]" needed "${dynamic}")
string(REGEX MATCHALL "\\[[^]]*\\]" needed_names "${needed}")
if(NOT needed_names STREQUAL "[libc.so.6]")
  message(FATAL_ERROR "NEEDED must be libc.so.6 alone, is: ${needed_names}")
endif()
string(REGEX MATCH "\\(SONAME\\)[^\n]*\\[([^]]*)\\]" soname "${dynamic}")
if(NOT CMAKE_MATCH_1 STREQUAL "rirevozove.so")
  message(FATAL_ERROR "SONAME must be rirevozove.so, is: ${CMAKE_MATCH_1}")
endif()
message(STATUS "exports: ${defined}; NEEDED ${needed_names}")
