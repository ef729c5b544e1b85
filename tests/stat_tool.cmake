# rirevozove-stat as its users run it: known spreads on small inputs, the
# JSON form, every kind of bad input (status 2, a message naming the line,
# nothing on standard output), and the README's output on the sample file.
#   cmake -DTOOL=... -DSOURCE_DIR=... -DSCRATCH=... [-DEMULATOR=...] -P stat_tool.cmake
cmake_minimum_required(VERSION 3.25)
file(MAKE_DIRECTORY ${SCRATCH})

# run(<input text> <expected status> <output variable> <error variable> args...)
function(run input status out err)
  file(WRITE ${SCRATCH}/input.keys "${input}")
  execute_process(COMMAND ${EMULATOR} ${TOOL} ${ARGN} ${SCRATCH}/input.keys
    RESULT_VARIABLE got OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  if(NOT got EQUAL status)
    message(FATAL_ERROR "${ARGN} on [${input}]: status ${got}, not ${status}\n${stdout}${stderr}")
  endif()
  set(${out} "${stdout}" PARENT_SCOPE)
  set(${err} "${stderr}" PARENT_SCOPE)
endfunction()

function(expect text pattern)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "expected to match [${pattern}]:\n${text}")
  endif()
endfunction()

# Keys 1, 2, 3, 9 and a second 2 over 8 buckets: bucket 1 holds 9 and 1,
# buckets 2 and 3 one key each.
set(small "1\n2 # a comment\n\n0x3\n9\n2\n")
run("${small}" 0 out err -b 8)
expect("${out}" "^5 keys of 1 word, 1 duplicate refused\n")
expect("${out}" "8 buckets: 5 empty \\(62.5 %\\), longest chain 2, mean walk 1.25 for a hit, 0.50 for a miss")
expect("${out}" "\n +0 +5 #+\n +1 +2 #+\n +2 +1 #+\n")

run("${small}" 0 out err --json -b 8 -b 1:2)
expect("${out}" "\"keys\": 5,\n  \"key_words\": 1,\n  \"duplicates\": 1,")
expect("${out}" "\\{\"buckets\": 8, \"empty\": 5, \"longest_chain\": 2, \"mean_walk_hit\": 1.2500, \"mean_walk_miss\": 0.5000, \"chain_lengths\": \\{\"0\": 5, \"1\": 2, \"2\": 1\\}\\}")
expect("${out}" "\\{\"buckets\": 1, \"empty\": 0, \"longest_chain\": 4, \"mean_walk_hit\": 2.5000")
expect("${out}" "\"buckets\": 2, .*\"suggested\": null\n}\n$")

# --suggest measures powers of two and primes around the key count.
run("${small}" 0 out err --suggest)
expect("${out}" "\n4 buckets: .*\n5 buckets: .*\n7 buckets: .*\n8 buckets: .*\n11 buckets: .*\nsuggested: 5 buckets")

foreach(bad
    "1 2\n3\n|:2: 1 word, but the key on line 1 has 2 words"
    "1\n2 x3\n|:2: 'x3' is not a 32-bit number"
    "0x100000000\n|:1: '0x100000000' is not a 32-bit number"
    "4294967296\n|:1: '4294967296' is not a 32-bit number"
    "-1\n|:1: '-1' is not a 32-bit number"
    "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n|:1: more than 15 words"
    "# only a comment\n\n|: no keys")
  string(REPLACE "|" ";" case "${bad}")
  list(GET case 0 input)
  list(GET case 1 message)
  run("${input}" 2 out err -b 8)
  expect("${err}" "^rirevozove-stat: .*input.keys${message}")
  if(NOT out STREQUAL "")
    message(FATAL_ERROR "bad input printed a result:\n${out}")
  endif()
endforeach()
foreach(option "-b;0" "-b;5:4" "-b;x" "-b;2147483648" "--no-such-option")
  run("1\n" 2 out err ${option})
  if(NOT out STREQUAL "")
    message(FATAL_ERROR "${option} printed a result:\n${out}")
  endif()
endforeach()

# The README shows the tool's output on the sample file; it must be what
# the tool prints today.
file(READ ${SOURCE_DIR}/README.md readme)
string(REGEX MATCH "\\$ rirevozove-stat -b 4096 -b 4093 examples/flows.keys\n([^`]*)```" block "${readme}")
if(NOT block)
  message(FATAL_ERROR "README.md shows no output of rirevozove-stat on examples/flows.keys")
endif()
execute_process(COMMAND ${EMULATOR} ${TOOL} -b 4096 -b 4093 ${SOURCE_DIR}/examples/flows.keys
  OUTPUT_VARIABLE sample COMMAND_ERROR_IS_FATAL ANY)
if(NOT sample STREQUAL CMAKE_MATCH_1)
  message(FATAL_ERROR "README.md shows:\n${CMAKE_MATCH_1}\nthe tool prints:\n${sample}")
endif()
message(STATUS "rirevozove-stat behaves as documented")
