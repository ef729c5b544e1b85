# Compares the built library's interface with the committed baseline, or
# (MODE=update) writes the baseline anew. The baseline is abidw's record of
# the exported functions and the types they reach, and the sorted list of
# exported, versioned names.
#   cmake -DMODE=check|update -DLIBRARY=... -DBASELINE=dir -DHEADERS=dir
#         -DNM=... -P abi.cmake
cmake_minimum_required(VERSION 3.25)

set(abi_file ${BASELINE}/rirevozove.abi)
set(symbols_file ${BASELINE}/rirevozove.symbols)

include(${CMAKE_CURRENT_LIST_DIR}/dynamic_symbols.cmake)
dynamic_symbols("${LIBRARY}" "${NM}" symbols)
list(JOIN symbols "\n" symbols)

set(abidw_args --no-corpus-path --no-show-locs --headers-dir "${HEADERS}")

if(MODE STREQUAL "update")
  file(MAKE_DIRECTORY ${BASELINE})
  file(WRITE ${symbols_file} "${symbols}\n")
  execute_process(COMMAND abidw ${abidw_args} --out-file ${abi_file} "${LIBRARY}"
    COMMAND_ERROR_IS_FATAL ANY)
  message(STATUS "ABI baseline written to ${BASELINE}")
  return()
endif()

set(how "If the change is meant, update the baseline in the same commit: see docs/abi.md.")
file(READ ${symbols_file} expected)
if(NOT "${symbols}\n" STREQUAL "${expected}")
  message(FATAL_ERROR "exported names differ from ${symbols_file}\n"
    "expected:\n${expected}\nbuilt:\n${symbols}\n${how}")
endif()

execute_process(COMMAND abidiff --no-show-locs --hd2 "${HEADERS}" ${abi_file} "${LIBRARY}"
  RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE report)
# abidiff's status is a bit set: 1 an error, 2 a usage error, 4 an ABI
# change, 8 an incompatible one. Every one of them fails.
if(NOT status EQUAL 0)
  message(FATAL_ERROR "abidiff against ${abi_file} reports (status ${status}):\n${report}\n${how}")
endif()
message(STATUS "interface matches ${BASELINE}")
