# rirevozove-stat as its users run it: known spreads on small inputs, the
# JSON form, every kind of bad input (status 2, a message naming the line,
# nothing on standard output), hostile input, key sets that defeat the
# exclusive-or, seeds kept secret, and the README's output on the sample
# file.
#   cmake -DTOOL=... -DGENERATOR=... -DSOURCE_DIR=... -DSCRATCH=...
#         -DPOINTER_SIZE=... [-DEMULATOR=...] -P stat_tool.cmake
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
# A miss walks 0.5 on average, but the whole chain of 2 at worst.
expect("${out}" "8 buckets \\([0-9]+ bytes\\): 5 empty \\(62.5 %\\), longest chain 2, mean walk 1.25 for a hit, 0.50 for a miss, 2 at worst\n")
expect("${out}" "\n +0 +5 #+\n +1 +2 #+\n +2 +1 #+\n")
# Figures of a table the keys could be linked into cheaply are the
# library's own stats, and nothing says otherwise.
if(out MATCHES "counted without linking")
  message(FATAL_ERROR "a cheap table was counted, not linked:\n${out}")
endif()

run("${small}" 0 out err --json -b 8 -b 1:2)
expect("${out}" "\"keys\": 5,\n  \"key_words\": 1,\n  \"duplicates\": 1,")
expect("${out}" "\\{\"buckets\": 8, \"table_bytes\": [0-9]+, \"empty\": 5, \"longest_chain\": 2, \"mean_walk_hit\": 1.2500, \"mean_walk_miss\": 0.5000, \"chain_lengths\": \\{\"0\": 5, \"1\": 2, \"2\": 1\\}, \"linked\": true\\}")
expect("${out}" "\\{\"buckets\": 1, \"table_bytes\": [0-9]+, \"empty\": 0, \"longest_chain\": 4, \"mean_walk_hit\": 2.5000")
expect("${out}" "\"xor_distinct\": 4,\n  \"xor_best_walk_hit\": 1.0000,\n  \"xor_largest_share\": 1,\n  \"xor_collapsed\": false,")
# Each count once, in ascending order.
expect("${out}" "\"buckets\": 1, [^\n]*\n[^\n]*\"buckets\": 2, [^\n]*\n[^\n]*\"buckets\": 8, [^\n]*\n  \],\n  \"suggested\": null\n}\n$")
run("${small}" 0 out err -b 8 -b 3:4 -b 8 -b 4)
string(REGEX MATCHALL "\n[0-9]+ buckets? " listed "${out}")
if(NOT listed STREQUAL "\n3 buckets ;\n4 buckets ;\n8 buckets ")
  message(FATAL_ERROR "-b 8 -b 3:4 -b 8 -b 4 measured [${listed}]:\n${out}")
endif()

# One of a kind is not plural.
run("7\n" 0 out err -b 1)
expect("${out}" "^1 key of 1 word, 0 duplicates refused\n\n1 bucket \\(")

# --suggest measures powers of two and primes around the number of
# distinct keys, 4, and suggests the fewest buckets with one per key, with
# its memory and why.
run("${small}" 0 out err --suggest)
expect("${out}" "\n3 buckets \\(.*\n4 buckets \\(.*\n5 buckets \\(.*\n8 buckets \\(.*\n11 buckets \\(.*\nsuggested: 4 buckets \\([0-9]+ bytes\\), load 1.00\n  the fewest buckets, at least one per key, at which these keys spread\n  as random keys would: a hit walks 1.25, random keys 1.38\n  5 buckets \\([0-9]+ bytes\\), the shortest walk measured, would save 0.25\n  compares a hit for [48] bytes more\n$")
run("${small}" 0 out err --suggest --json)
expect("${out}" "\"suggested\": 4,\n  \"suggested_reason\": \"bucket_per_key\"\n}\n$")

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

# Hostile input: a megabyte token with a terminal escape in it is echoed as
# a short excerpt, the escape written out.
string(ASCII 27 escape)
string(REPEAT "7" 1000000 long_number)
run("1\n${escape}[2J${long_number}\n" 2 out err -b 8)
expect("${err}" ":2: '\\\\x1b\\[2J7+\\.\\.\\. \\(1000004 bytes\\)' is not a 32-bit number")
string(LENGTH "${err}" length)
if(length GREATER 300 OR err MATCHES "${escape}")
  message(FATAL_ERROR "a bad token was echoed raw or whole (${length} bytes):\n${err}")
endif()

# The cap on total buckets is stated where a user meets it.
execute_process(COMMAND ${EMULATOR} ${TOOL} --help OUTPUT_VARIABLE help RESULT_VARIABLE got)
expect("${got}" "^0$")
expect("${help}" "N buckets \\(1 to 268435456\\)")
expect("${help}" "at most 268435456 buckets in all")
run("1\n" 2 out err -b 268435457)
expect("${err}" "from 1 to 268435456\n$")
run("1\n" 2 out err -b 1:268435456)
expect("${err}" "add up to more than 268435456 buckets")

# A report that cannot be written is a failure.
if(EXISTS /dev/full)
  foreach(args "-b;8" "--json;-b;8" "--help")
    execute_process(COMMAND ${EMULATOR} ${TOOL} ${args} ${SCRATCH}/input.keys
      OUTPUT_FILE /dev/full ERROR_VARIABLE err RESULT_VARIABLE got)
    if(NOT got EQUAL 1 OR NOT err MATCHES "cannot write the results")
      message(FATAL_ERROR "${args} > /dev/full: status ${got}\n${err}")
    endif()
  endforeach()
endif()

# Key sets whose exclusive-or takes few values: the tool says no bucket
# count helps, suggests none, and names the remedies. Measuring 50 000 keys
# that all hash alike costs no more than any 50 000 keys: they are counted,
# not linked, and each table says so. The mean miss walk hides what a miss
# of the commonest value walks: all of its keys (equal pairs all share 0,
# the grid's diagonal of 224 keys shares 0, and 26 inode-block keys share
# the commonest value); each table shows its longest chain as the worst.
foreach(case "equal-pairs|1 value over these 50000 keys|25000.50|24999.5|50000"
             "grid|256 values over these 50176 keys|98.79|97.8|224"
             "inode-blocks|2048 values over these 51200 keys|13.02|12.0|26")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 set)
  list(GET case 1 values)
  list(GET case 2 walk)
  list(GET case 3 link_cost)
  list(GET case 4 share)
  execute_process(COMMAND ${EMULATOR} ${GENERATOR} ${set}
    OUTPUT_FILE ${SCRATCH}/${set}.keys COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${EMULATOR} ${TOOL} ${SCRATCH}/${set}.keys
    OUTPUT_VARIABLE out RESULT_VARIABLE got)
  expect("${got}" "^0$")
  expect("${out}" "takes only ${values}, so no\nbucket count helps: with any count, a hit walks at least ${walk} entries on\naverage, and a miss into the chain of the commonest value at least ${share}.\n")
  expect("${out}" "Use a keyed table \\(zelvarke_init_table_keyed\\(\\); --keyed shows its\nspread\\), or mix the words before storing them")
  string(REGEX MATCHALL "longest chain ([0-9]+), [^\n]*, ([0-9]+) at worst\n" summaries "${out}")
  list(LENGTH summaries summary_count)
  if(NOT summary_count EQUAL 5)
    message(FATAL_ERROR "${set}: ${summary_count} of 5 tables give their worst walk:\n${out}")
  endif()
  foreach(summary IN LISTS summaries)
    string(REGEX MATCH "longest chain ([0-9]+), .*, ([0-9]+) at worst" pair "${summary}")
    if(NOT CMAKE_MATCH_1 EQUAL CMAKE_MATCH_2 OR CMAKE_MATCH_1 LESS share)
      message(FATAL_ERROR "${set}: the worst walk is not the longest chain, of ${share} keys at least: ${summary}")
    endif()
  endforeach()
  expect("${out}" "\nsuggested: no bucket count, since none helps this key set\n$")
  string(REGEX MATCHALL "\n[0-9]+ buckets [^\n]*\n  \\(counted without linking: linking would compare ${link_cost} entries a key, over 8\\)\n" noted "${out}")
  list(LENGTH noted noted_count)
  if(NOT noted_count EQUAL 5)
    message(FATAL_ERROR "${set}: ${noted_count} of 5 tables say they were counted:\n${out}")
  endif()
  execute_process(COMMAND ${EMULATOR} ${TOOL} --json ${SCRATCH}/${set}.keys
    OUTPUT_VARIABLE out COMMAND_ERROR_IS_FATAL ANY)
  expect("${out}" "\"xor_largest_share\": ${share},\n  \"xor_collapsed\": true,")
  expect("${out}" "\"suggested\": null,\n  \"suggested_reason\": \"none_helps\"\n}\n$")
endforeach()

# --keyed and --seed-file: the keyed spread beside the exclusive-or one.
# The keys that all share one chain spread like random keys on a keyed
# table. A seed given is never printed, nor any part of a bad one.
file(WRITE ${SCRATCH}/seed "0x0123456789abcdef\n")
execute_process(COMMAND ${EMULATOR} ${TOOL} --seed-file=${SCRATCH}/seed -b 65536 -b 65521
    ${SCRATCH}/equal-pairs.keys OUTPUT_VARIABLE out RESULT_VARIABLE got)
expect("${got}" "^0$")
expect("${out}" "\nkeyed tables: the seed given \\(never printed\\)\n")
# The keyed tables are measured already: the advice points at them, not at
# the option that was given.
expect("${out}" "at least 50000.\nA keyed table \\(zelvarke_init_table_keyed\\(\\)\\) spreads them as measured\nbelow; or mix the words before storing them")
if(out MATCHES "--keyed")
  message(FATAL_ERROR "a keyed run advises --keyed:\n${out}")
endif()
expect("${out}" "\n65521 buckets \\([^)]*\\):\n  exclusive-or: .*\n65536 buckets \\([^)]*\\):\n  exclusive-or: ")
string(REGEX MATCHALL "\n  exclusive-or: [^\n]*longest chain 50000," by_xor "${out}")
# Random keys reach 6 to 10 at this load, depending on the seed.
string(REGEX MATCHALL "\n  keyed:  +[0-9]+ empty [^\n]*longest chain 1?[0-9], mean walk 1\\.[34]" keyed "${out}")
list(LENGTH by_xor xor_count)
list(LENGTH keyed keyed_count)
if(NOT xor_count EQUAL 2 OR NOT keyed_count EQUAL 2)
  message(FATAL_ERROR "--seed-file does not show both spreads for both counts:\n${out}")
endif()
# Neither as text nor as JSON, in hex or in decimal.
execute_process(COMMAND ${EMULATOR} ${TOOL} --seed-file=${SCRATCH}/seed --json -b 8
    ${SCRATCH}/equal-pairs.keys OUTPUT_VARIABLE json RESULT_VARIABLE got)
expect("${got}" "^0$")
expect("${json}" "\"seed_source\": \"given\",\n  \"tables\"")
string(TOLOWER "${out}${json}" printed)
if(printed MATCHES "123456789abcdef|81985529216486895")
  message(FATAL_ERROR "the seed given was printed:\n${out}${json}")
endif()
execute_process(COMMAND ${EMULATOR} ${TOOL} --keyed --json ${SCRATCH}/equal-pairs.keys
  OUTPUT_VARIABLE out RESULT_VARIABLE got)
expect("${got}" "^0$")
expect("${out}" "\"seed_source\": \"drawn\",\n  \"tables\"")
expect("${out}" "\"longest_chain\": 50000, [^\n]*\"keyed\": \\{\"empty\": [0-9]+, \"longest_chain\": 1?[0-9],")
# The collapsed exclusive-or tables are counted, the keyed ones linked.
expect("${out}" "\"longest_chain\": 50000, [^\n]*\"linked\": false, \"keyed\": \\{[^\n]*\"linked\": true\\}\\}")
expect("${out}" "\"suggested\": null,\n  \"suggested_reason\": \"none_helps\",\n  \"suggested_keyed\": 50021,\n  \"suggested_keyed_reason\": \"bucket_per_key\"\n}\n$")
# A drawn seed is printed when asked, so that the run can be repeated.
run("1\n" 0 out err --show-seed -b 1)
expect("${out}" "\nkeyed tables: a seed drawn at random, 0x[0-9a-f]+\n")
run("1\n" 0 out err --show-seed --json -b 1)
expect("${out}" "\"seed_source\": \"drawn\",\n  \"seed\": \"0x[0-9a-f]+\",\n")

# The seed reaches the tables exactly: keys chosen to share bucket 0 under
# it share one chain, where under the seed with its halves swapped they
# spread. Given on standard input this time.
foreach(case "0x0123456789abcdef|longest chain 32," "0x89abcdef01234567|longest chain [1-9],")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 seed)
  list(GET case 1 chain)
  execute_process(COMMAND ${EMULATOR} ${GENERATOR} one-chain 0x0123456789abcdef
    OUTPUT_FILE ${SCRATCH}/one-chain.keys COMMAND_ERROR_IS_FATAL ANY)
  file(WRITE ${SCRATCH}/seed "${seed}\n")
  execute_process(COMMAND ${EMULATOR} ${TOOL} --seed-file=- -b 64 ${SCRATCH}/one-chain.keys
    INPUT_FILE ${SCRATCH}/seed OUTPUT_VARIABLE out RESULT_VARIABLE got)
  expect("${got}" "^0$")
  expect("${out}" "\n  keyed: +[0-9]+ empty [^\n]*${chain}")
endforeach()

# A seed file that its group or others may read gives the seed away: the
# run goes on as asked, with a warning naming the file and the remedy. A
# seed on standard input gets none, whatever file it is piped from.
foreach(case "OWNER_READ;OWNER_WRITE;GROUP_READ;WORLD_READ|0644"
             "OWNER_READ;OWNER_WRITE;GROUP_READ|0640"
             "OWNER_READ;WORLD_READ|0404"
             "OWNER_READ;OWNER_WRITE;GROUP_WRITE|"
             "OWNER_READ;OWNER_WRITE|"
             "OWNER_READ|")
  string(REPLACE "|" ";" case "${case}")
  list(POP_BACK case mode)
  # A file of its own, made anew: a mode without OWNER_WRITE would stop
  # the next write to it.
  set(seed_file ${SCRATCH}/exposed.seed)
  file(REMOVE ${seed_file})
  file(WRITE ${seed_file} "0x0123456789abcdef\n")
  file(CHMOD ${seed_file} PERMISSIONS ${case})
  execute_process(COMMAND ${EMULATOR} ${TOOL} --seed-file=${seed_file} -b 8
      ${SCRATCH}/equal-pairs.keys
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE got)
  expect("${got}" "^0$")
  expect("${out}" "\nkeyed tables: the seed given \\(never printed\\)\n")
  set(warning "")
  if(mode)
    set(warning "rirevozove-stat: warning: the seed file ${seed_file} can be read by users other than its owner (mode ${mode}), and the seed is a secret: chmod 600 ${seed_file}\n")
  endif()
  if(NOT err STREQUAL warning)
    message(FATAL_ERROR "a seed file of ${case}: expected the warning [${warning}], got [${err}]")
  endif()
  execute_process(COMMAND ${EMULATOR} ${TOOL} --seed-file=- -b 8 ${SCRATCH}/equal-pairs.keys
    INPUT_FILE ${seed_file} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE got)
  expect("${got}" "^0$")
  if(NOT err STREQUAL "")
    message(FATAL_ERROR "a seed on standard input drew a warning:\n${err}")
  endif()
endforeach()
file(REMOVE ${seed_file})

# Bad seeds are refused with status 2, nothing on standard output, and
# nothing of what they hold in the message: a bad last digit, numbers past
# 64 bits, two numbers, a prefix alone, none.
foreach(bad "0x0123456789abcdeg" "18446744073709551616" "0x10000000000000000"
            "12345 6789" "0x" "")
  file(WRITE ${SCRATCH}/seed "${bad}\n")
  execute_process(COMMAND ${EMULATOR} ${TOOL} --seed-file ${SCRATCH}/seed
      ${SCRATCH}/equal-pairs.keys
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE got)
  if(NOT got EQUAL 2)
    message(FATAL_ERROR "the seed file [${bad}] gave status ${got}, not 2:\n${out}${err}")
  endif()
  # The one message for every bad seed, naming the file alone.
  expect("${err}" "^rirevozove-stat: the seed file [^\n]*/seed holds no seed: it must hold one 64-bit number in decimal or 0x-hex and nothing else \\(its content is not shown\\)\n$")
  if(NOT out STREQUAL "")
    message(FATAL_ERROR "the bad seed [${bad}] printed a result:\n${out}")
  endif()
endforeach()
run("1\n" 2 out err --seed-file=${SCRATCH}/no-such-seed)
expect("${err}" "cannot open the seed file .*no-such-seed: ")
run("1\n" 2 out err --seed-file=${SCRATCH}/seed --show-seed)
expect("${err}" "a seed you give is never printed")
execute_process(COMMAND ${EMULATOR} ${TOOL} --seed-file=- INPUT_FILE ${SCRATCH}/seed
  ERROR_VARIABLE err RESULT_VARIABLE got)
expect("${got}|${err}" "^2\\|.*the keys must come from a FILE")

# --seed, kept for old scripts, works alike and is printed no more.
run("1\n" 0 out err --seed 0x0123456789abcdef -b 1)
expect("${out}" "keyed tables: the seed given \\(never printed\\)")
string(TOLOWER "${out}" printed)
if(printed MATCHES "123456789abcdef|81985529216486895")
  message(FATAL_ERROR "--seed printed the seed:\n${out}")
endif()
foreach(bad "0x" "0x0123456789abcdeg" "18446744073709551616")
  run("1\n" 2 out err --seed ${bad})
  expect("${err}" "--seed: a seed is a 64-bit number in decimal or 0x-hex \\(what was given is not shown\\)\n$")
endforeach()
run("1\n" 2 out err --keyed -b 134217729)
expect("${err}" "from 1 to 134217728 \\(268435456 buckets, halved since --keyed")

# The README shows the tool's output on the sample file; it must be what
# the tool prints today.
file(READ ${SOURCE_DIR}/README.md readme)
string(REGEX MATCH "\\$ rirevozove-stat -b 4096 -b 4093 examples/flows.keys\n([^`]*)```" block "${readme}")
if(NOT block)
  message(FATAL_ERROR "README.md shows no output of rirevozove-stat on examples/flows.keys")
endif()
execute_process(COMMAND ${EMULATOR} ${TOOL} -b 4096 -b 4093 ${SOURCE_DIR}/examples/flows.keys
  OUTPUT_VARIABLE sample COMMAND_ERROR_IS_FATAL ANY)
set(shown "${CMAKE_MATCH_1}")
# The README shows a 64-bit machine's table sizes.
if(NOT POINTER_SIZE EQUAL 8)
  string(REGEX REPLACE "buckets \\([^)]*\\)" "buckets (size)" sample "${sample}")
  string(REGEX REPLACE "buckets \\([^)]*\\)" "buckets (size)" shown "${shown}")
endif()
if(NOT sample STREQUAL shown)
  message(FATAL_ERROR "README.md shows:\n${shown}\nthe tool prints:\n${sample}")
endif()

# And the end of its suggestion for the same file.
string(REGEX MATCH "\\$ rirevozove-stat --suggest examples/flows.keys\n\\.\\.\\.\n([^`]*)```" block "${readme}")
if(NOT block)
  message(FATAL_ERROR "README.md shows no suggestion of rirevozove-stat on examples/flows.keys")
endif()
set(shown "${CMAKE_MATCH_1}")
execute_process(COMMAND ${EMULATOR} ${TOOL} --suggest ${SOURCE_DIR}/examples/flows.keys
  OUTPUT_VARIABLE sample COMMAND_ERROR_IS_FATAL ANY)
if(NOT POINTER_SIZE EQUAL 8)
  string(REGEX REPLACE "buckets \\([^)]*\\)" "buckets (size)" sample "${sample}")
  string(REGEX REPLACE "buckets \\([^)]*\\)" "buckets (size)" shown "${shown}")
endif()
string(LENGTH "${sample}" sample_length)
string(LENGTH "${shown}" shown_length)
math(EXPR tail_start "${sample_length} - ${shown_length}")
if(tail_start LESS 0)
  set(tail_start 0)
endif()
string(SUBSTRING "${sample}" ${tail_start} -1 tail)
if(NOT tail STREQUAL shown)
  message(FATAL_ERROR "README.md shows the suggestion:\n${shown}\nthe tool prints:\n${sample}")
endif()
message(STATUS "rirevozove-stat behaves as documented")
