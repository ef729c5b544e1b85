# Checks the memory ordering of a 32-bit ARM build in its disassembly. A
# release store there is a barrier and then a plain store ("dmb ish; str",
# or one "stl" on ARMv8), and a relaxed one is the store alone, so:
#   - every call that links or unlinks an entry (PUBLISHING) has a barrier,
#     and each of its barriers is followed by a store before any branch or
#     other barrier: the store that publishes a link (the compiler may
#     schedule a load or arithmetic between the two; a barrier orders every
#     access before it against every access after it);
#   - no lookup (LOOKUPS) has any barrier: readers order their loads by
#     their address dependencies alone.
# A call is taken with every function of the library it calls or jumps to
# (the keyed side that dispatch keeps out of line, the compiler's clones).
# No test run can show a missing barrier under qemu-arm, which runs the
# program with the host's memory ordering.
#
# The lists are comma-separated names. A name that the linker script
# (MAP) does not export yet is skipped and said so; an exported name that
# the disassembly does not have fails the check.
#   cmake -DLIBRARY=... -DOBJDUMP=... -DMAP=... -DPUBLISHING=a,b -DLOOKUPS=c,d
#         -P release_barriers.cmake
cmake_minimum_required(VERSION 3.25)

string(REPLACE "," ";" publishing "${PUBLISHING}")
string(REPLACE "," ";" lookups "${LOOKUPS}")
file(READ "${MAP}" map)

execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${LIBRARY}"
  OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
# Semicolons would split lines as CMake list items.
string(REPLACE ";" "," listing "${listing}")
string(REGEX MATCHALL "[^\n]+" lines "${listing}")

# For each function, by its index in functions: its barriers, its barriers
# that no store follows, and the functions it calls or jumps to.
set(functions "")
set(index -1)
set(after_barrier FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-f]+ <([^>]+)>:$")
    if(after_barrier)
      list(APPEND unfollowed_${index} "the end of the function")
    endif()
    list(APPEND functions "${CMAKE_MATCH_1}")
    math(EXPR index "${index} + 1")
    set(barriers_${index} 0)
    set(unfollowed_${index} "")
    set(callees_${index} "")
    set(after_barrier FALSE)
    continue()
  endif()
  if(index LESS 0 OR NOT line MATCHES "^ *[0-9a-f]+:\t([a-z][a-z0-9.]*)")
    continue()
  endif()
  set(mnemonic "${CMAKE_MATCH_1}")
  if(after_barrier)
    if(mnemonic MATCHES "^str")
      set(after_barrier FALSE)
    elseif(mnemonic MATCHES "^(dmb|dsb|stl|pop|ldm|cbn?z)"
           OR mnemonic MATCHES "^(b|bl|blx|bx)(eq|ne|cs|hs|cc|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le)?(\\.[wn])?$")
      list(APPEND unfollowed_${index} "${line}")
      set(after_barrier FALSE)
    endif()
  endif()
  if(mnemonic MATCHES "^(dmb|dsb)$")
    math(EXPR barriers_${index} "${barriers_${index}} + 1")
    set(after_barrier TRUE)
  elseif(mnemonic MATCHES "^(stl|lda)")
    math(EXPR barriers_${index} "${barriers_${index}} + 1")
  endif()
  # A branch to the start of another function: a call or a tail call.
  if(mnemonic MATCHES "^c?b" AND line MATCHES "\t[0-9a-f]+ <([^>+]+)>$")
    set(target "${CMAKE_MATCH_1}")
    list(GET functions ${index} self)
    if(NOT target STREQUAL self AND NOT target MATCHES "@plt$")
      list(APPEND callees_${index} "${target}")
    endif()
  endif()
endforeach()

# The indices of name and of every function it reaches.
function(reached name out)
  set(seen "")
  set(pending "${name}")
  while(pending)
    list(POP_FRONT pending next)
    list(FIND functions "${next}" i)
    if(i LESS 0 OR i IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${i})
    list(APPEND pending ${callees_${i}})
  endwhile()
  set(${out} "${seen}" PARENT_SCOPE)
endfunction()

set(failures "")
set(checked "")
set(not_exported "")
foreach(kind publishing lookups)
  foreach(name IN LISTS ${kind})
    if(NOT map MATCHES "[ \t\n]${name};")
      list(APPEND not_exported "${name}")
      continue()
    endif()
    if(NOT name IN_LIST functions)
      list(APPEND failures "${name} is exported but not in the disassembly")
      continue()
    endif()
    reached("${name}" indices)
    set(barriers 0)
    set(unfollowed "")
    foreach(i IN LISTS indices)
      math(EXPR barriers "${barriers} + ${barriers_${i}}")
      list(APPEND unfollowed ${unfollowed_${i}})
    endforeach()
    if(kind STREQUAL "publishing")
      if(barriers EQUAL 0)
        list(APPEND failures "${name} links or unlinks with no barrier before its stores")
      endif()
      foreach(line IN LISTS unfollowed)
        list(APPEND failures "${name} has a barrier that no store follows, before: ${line}")
      endforeach()
    elseif(NOT barriers EQUAL 0)
      list(APPEND failures "${name} is a lookup with ${barriers} barriers")
    endif()
    list(LENGTH indices reach)
    list(APPEND checked "${name} (${reach} functions, ${barriers} barriers)")
  endforeach()
endforeach()

if(not_exported)
  list(JOIN not_exported ", " text)
  message(STATUS "not exported, so not checked: ${text}")
endif()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "memory ordering in the disassembly:\n  ${text}")
endif()
list(JOIN checked "\n  " text)
message(STATUS "a barrier before each publishing store, none in lookups:\n  ${text}")
