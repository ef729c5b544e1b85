# Checks that no exported call but table creation divides: the bucket index
# comes from the reciprocal stored at creation, so on a machine without a
# usable divide instruction (32-bit ARM) no lookup, insert or removal may
# reach the compiler's division helpers.
#   cmake -DLIBRARY=... -DOBJDUMP=... -P no_division.cmake
# For other code than the library's (the inline lookups as a caller
# compiles them), DIVIDING is the regular expression of the functions that
# may divide, in place of table creation, and EXPECT the comma-separated
# names that the disassembly must hold, so that the check is of them.
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${LIBRARY}"
  OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^\n]+" lines "${listing}")

set(function "")
set(dividing "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-f]+ <([^>]+)>:$")
    set(function "${CMAKE_MATCH_1}")
  # A call counts when its target is a helper's first instruction: a
  # target inside one (<__udivmoddi4+0x108>) is a linker veneer placed
  # after it, which leads elsewhere.
  elseif(line MATCHES "(<(__aeabi_[a-z]*div[a-z]*|__[a-z]*div[a-z]*[0-9])(@plt)?>|\t[us]?i?div[bwlq]?[ \t])")
    # The helpers themselves divide; only their callers count.
    if(NOT function MATCHES "^__" AND NOT function MATCHES "@plt$")
      list(APPEND dividing "${function}")
    endif()
  endif()
endforeach()
list(REMOVE_DUPLICATES dividing)
if(DEFINED DIVIDING)
  list(FILTER dividing EXCLUDE REGEX "${DIVIDING}")
  string(REPLACE "," ";" expected "${EXPECT}")
  foreach(name IN LISTS expected)
    if(NOT listing MATCHES "\n[0-9a-f]+ <${name}>:\n")
      message(FATAL_ERROR "${name} is not in the disassembly")
    endif()
  endforeach()
  if(dividing)
    message(FATAL_ERROR "functions besides ${DIVIDING} divide: ${dividing}")
  endif()
  list(LENGTH expected n)
  message(STATUS "${n} functions checked: only ${DIVIDING} divides")
  return()
endif()
# Table creation computes the reciprocal: every creation call, the helper
# they share and the reciprocal helper, whichever of them the compiler
# inlined the division into, including the local copies it makes of them
# (name.part.0, name.constprop.0, name.cold, ...).
list(FILTER dividing EXCLUDE REGEX
  "^(zelvarke_init_table[a-z_]*|[A-Za-z0-9_]*(reciprocal_of|create_table)[A-Za-z0-9_]*)([.][a-z]+([.][0-9]+)?)*$")
if(dividing)
  message(FATAL_ERROR "functions besides table creation divide: ${dividing}")
endif()
message(STATUS "only table creation divides")
