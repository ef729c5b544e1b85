# Checks the built library's dynamic interface: it defines exactly the names
# of the linker script, each under the version node that lists it, and
# needs libc alone.
#   cmake -DLIBRARY=... -DMAP=... -DNM=... -DREADELF=... -P exports.cmake
cmake_minimum_required(VERSION 3.25)

# Every node of the script, "NAME { global: names; [local: *;] } [PARENT];",
# gives "name@@NAME" for each of its names, and the node's own name.
file(READ "${MAP}" map)
string(REGEX REPLACE "/\\*([^*]|\\*[^/])*\\*/" "" map "${map}")
# Semicolons would split the nodes as CMake list items.
string(REPLACE ";" " " map "${map}")
string(REGEX MATCHALL "[A-Z0-9_.]+ {[^}]*}" nodes "${map}")
set(expected)
foreach(node IN LISTS nodes)
  string(REGEX MATCH "^([A-Z0-9_.]+) {[^}]*global:([^}]*)}" parts "${node}")
  set(version "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "local:.*" "" globals "${CMAKE_MATCH_2}")
  string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*" names "${globals}")
  foreach(name IN LISTS names)
    list(APPEND expected "${name}@@${version}")
  endforeach()
  list(APPEND expected "${version}")
endforeach()
list(SORT expected)
if(NOT expected)
  message(FATAL_ERROR "no version node found in ${MAP}")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/dynamic_symbols.cmake)
dynamic_symbols("${LIBRARY}" "${NM}" symbols)
set(defined)
foreach(symbol IN LISTS symbols)
  string(REGEX REPLACE "^. " "" name "${symbol}")
  list(APPEND defined "${name}")
endforeach()
list(SORT defined)

if(NOT defined STREQUAL expected)
  message(FATAL_ERROR "exported names or their versions differ\n"
    "  expected: ${expected}\n  defined:  ${defined}")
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
