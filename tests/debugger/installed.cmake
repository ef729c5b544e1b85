# The printers as an install gives them: the library configured for a
# scratch prefix and installed there, a program built against the install,
# and gdb finding the printers in that prefix's auto-load directory,
# <prefix>/share/gdb/auto-load/<the library's directory>/, as it finds them
# under /usr/share/gdb/auto-load for a library installed under /usr; and
# the same for the checked library installed beside it.
#   cmake -DLIBRARY_SOURCE=... -DSCRATCH=... -DCXX=... -DGDB=... -DCHECK=...
#         -DTARGET_SOURCE=<gdb_target.cpp> -P installed.cmake
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/gdb_usable.cmake)
if(NOT gdb_usable)
  return()
endif()
unset(ENV{LD_LIBRARY_PATH})
file(REMOVE_RECURSE ${SCRATCH})
set(prefix ${SCRATCH}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${LIBRARY_SOURCE} -B ${SCRATCH}/build -G Ninja
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=${prefix}
    -DRIREVOZOVE_BUILD_TESTS=OFF -DRIREVOZOVE_BUILD_EXAMPLES=OFF -DRIREVOZOVE_BUILD_TOOLS=OFF
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${SCRATCH}/build --parallel 4
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${SCRATCH}/build
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

file(GLOB_RECURSE library ${prefix}/*/rirevozove.so)
list(FILTER library EXCLUDE REGEX "/rirevozove-checked/")
get_filename_component(libdir "${library}" DIRECTORY)
set(script ${prefix}/share/gdb/auto-load${libdir}/rirevozove.so-gdb.py)
if(NOT EXISTS ${script})
  message(FATAL_ERROR "the install has no ${script}")
endif()
execute_process(COMMAND ${CXX} -std=c++20 -g -O0 -I${prefix}/include ${TARGET_SOURCE}
    ${library} -Wl,-rpath,${libdir} -o ${SCRATCH}/gdb_target
  COMMAND_ERROR_IS_FATAL ANY)

set(PROGRAM ${SCRATCH}/gdb_target)
set(SAFE_PATH ${prefix})
set(SCRIPTS_DIR ${prefix}/share/gdb/auto-load)
set(EXPECT_SCRIPT ${script})
include(${CMAKE_CURRENT_LIST_DIR}/gdb_session.cmake)

# The same program run against the checked library installed beside the
# default one, by LD_LIBRARY_PATH: the printers come with it too.
set(checked_script ${prefix}/share/gdb/auto-load${libdir}/rirevozove-checked/rirevozove.so-gdb.py)
if(NOT EXISTS ${libdir}/rirevozove-checked/rirevozove.so OR NOT EXISTS ${checked_script})
  message(FATAL_ERROR "the install has no checked library with its ${checked_script}")
endif()
set(ENV{LD_LIBRARY_PATH} ${libdir}/rirevozove-checked)
set(EXPECT_SCRIPT ${checked_script})
include(${CMAKE_CURRENT_LIST_DIR}/gdb_session.cmake)
unset(ENV{LD_LIBRARY_PATH})
