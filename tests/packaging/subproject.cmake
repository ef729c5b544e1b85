# Builds and runs the consumer of consumers/subproject, which takes the
# library's tree in by add_subdirectory or FetchContent, with GoogleTest
# out of its reach; then installs it and checks what the library's project
# installed: nothing unless the consumer asked (fetchcontent mode asks).
# MODE=readme builds the README's FetchContent example itself, as written,
# from a fresh clone of the library's repository, and runs its program.
#   cmake -DMODE=... -DLIBRARY_SOURCE=... -DSOURCE_DIR=... -DSCRATCH=... -P subproject.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${SCRATCH})
set(build ${SCRATCH}/build)

if(MODE STREQUAL "readme")
  include(${CMAKE_CURRENT_LIST_DIR}/fresh_clone.cmake)
  fresh_clone(${LIBRARY_SOURCE} ${SCRATCH}/clone)
  readme_pin(${LIBRARY_SOURCE}/README.md block pinned release)
  string(REPLACE "<this repository's URL>" "file://${SCRATCH}/clone" block "${block}")
  file(WRITE ${SCRATCH}/consumer/CMakeLists.txt
    "cmake_minimum_required(VERSION 3.25)\n"
    "project(readme_consumer LANGUAGES C CXX)\n"
    "add_executable(app ${SOURCE_DIR}/cmake/main.cpp)\n"
    "${block}")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SCRATCH}/consumer -B ${build} -G Ninja
      -DCMAKE_BUILD_TYPE=Release
    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the README's FetchContent example does not configure "
      "from a fresh clone:\n${block}\n${out}")
  endif()
  execute_process(COMMAND git -C ${build}/_deps/rirevozove-src rev-parse HEAD
    OUTPUT_VARIABLE fetched OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  if(NOT fetched STREQUAL pinned)
    message(FATAL_ERROR "FetchContent checked out ${fetched}, not the README's ${pinned}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} --parallel 4
    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the README's FetchContent example does not build:\n${out}")
  endif()
  execute_process(COMMAND ${build}/app COMMAND_ERROR_IS_FATAL ANY)
  message(STATUS "the README's FetchContent example built release ${release} "
    "(${pinned}) from a fresh clone and ran")
  return()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/subproject -B ${build} -G Ninja
    -DMODE=${MODE} -DRIREVOZOVE_SOURCE=${LIBRARY_SOURCE}
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_BUILD_TYPE=Release
  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the ${MODE} consumer does not configure:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} --parallel 4
  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the ${MODE} consumer does not build:\n${out}")
endif()
# The consumer has no packaging of its own; the library's must not take
# its place.
if(EXISTS ${build}/CPackConfig.cmake)
  message(FATAL_ERROR "the ${MODE} subproject wrote its package rules into the consumer")
endif()
foreach(program consumer_cxx consumer_c)
  execute_process(COMMAND ${build}/${program} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} --install ${build} --prefix ${SCRATCH}/stage
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(STRINGS ${build}/install_manifest.txt installed)
list(TRANSFORM installed REPLACE "^${SCRATCH}/stage/" "")
list(SORT installed)
if(MODE STREQUAL "fetchcontent")
  foreach(wanted "lib/rirevozove.so" "include/rirevozove.h" "include/rirevozove.hpp"
                 "lib/pkgconfig/rirevozove.pc" "lib/cmake/rirevozove/rirevozoveConfig.cmake")
    if(NOT wanted IN_LIST installed)
      message(FATAL_ERROR "asked for, the library's install left out ${wanted}:\n${installed}")
    endif()
  endforeach()
  list(FILTER installed INCLUDE REGEX "rirevozove-stat|/man1/")
  if(installed)
    message(FATAL_ERROR "a subproject installed its tool:\n${installed}")
  endif()
elseif(NOT installed STREQUAL "bin/consumer_c;bin/consumer_cxx")
  message(FATAL_ERROR "unasked, the subproject installed more than the consumer:\n${installed}")
endif()
message(STATUS "the ${MODE} consumer built, ran and installed as expected")
