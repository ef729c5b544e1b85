# Installs the built library into a scratch prefix, then builds and runs
# consumers, all with no LD_LIBRARY_PATH: installed programs must find the
# library by themselves. With KIND=cmake the consumers of
# consumers/cmake find the installed CMake package and then the exported
# build tree, and the installed rirevozove-stat runs (when KEYS is given);
# with KIND=pkgconfig a C program is built from pkg-config's flags alone and
# a run path, as the README shows, and with CHECKED=ON a program with a
# mistake is stopped by the installed checked library.
#   cmake -DKIND=... -DBUILD_DIR=... -DSOURCE_DIR=... -DSCRATCH=... -DCC=...
#         [-DKEYS=<key file for the installed tool>] [-DCHECKED=ON] -P consumers.cmake
cmake_minimum_required(VERSION 3.25)

unset(ENV{LD_LIBRARY_PATH})
set(stage ${SCRATCH}/stage)
file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${stage}
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

function(cmake_consumer name package_dir)
  set(build ${SCRATCH}/${name})
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/cmake -B ${build}
      -G Ninja -Drirevozove_DIR=${package_dir}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${build}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  foreach(program consumer consumer_cxx17 consumer_c)
    execute_process(COMMAND ${build}/${program} COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endfunction()

if(KIND STREQUAL "cmake")
  file(GLOB_RECURSE installed_config ${stage}/*/rirevozoveConfig.cmake)
  get_filename_component(installed_dir "${installed_config}" DIRECTORY)
  cmake_consumer(installed "${installed_dir}")
  cmake_consumer(build_tree "${BUILD_DIR}")
  if(KEYS)
    # The installed tool, by its run path relative to itself.
    execute_process(COMMAND ${stage}/bin/rirevozove-stat -b 8 ${KEYS}
      OUTPUT_VARIABLE out COMMAND_ERROR_IS_FATAL ANY)
    if(NOT out MATCHES "^4000 keys of 4 words")
      message(FATAL_ERROR "the installed rirevozove-stat printed:\n${out}")
    endif()
  endif()
  message(STATUS "installed package and build tree consumers ran")
  return()
endif()

file(GLOB_RECURSE pc_file ${stage}/*/rirevozove.pc)
get_filename_component(pc_dir "${pc_file}" DIRECTORY)
set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
unset(ENV{PKG_CONFIG_SYSROOT_DIR})
execute_process(COMMAND pkg-config --cflags --libs rirevozove
  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
# Each directory the file names is the installed one, as a whole, clean
# path that a run path or a script can take as it is (no lib/pkgconfig/..
# detour); the valgrind suppressions are the ones the README's recipe finds
# by pkg-config.
get_filename_component(installed_libdir "${pc_dir}" DIRECTORY)
include(${CMAKE_CURRENT_LIST_DIR}/pkg_config_paths.cmake)
pkg_config_paths("pkg-config" "" "installed"
  "prefix|${stage}" "includedir|${stage}/include" "libdir|${installed_libdir}"
  "valgrind_suppressions|${stage}/share/rirevozove/valgrind/rirevozove.supp")
separate_arguments(flags UNIX_COMMAND "${flags}")
execute_process(COMMAND ${CC} -std=c99 -Wall -Wextra -pedantic -Werror
    ${SOURCE_DIR}/pkgconfig/main.c ${flags} -Wl,-rpath,${pkg_config_libdir}
    -o ${SCRATCH}/pkgconfig_consumer
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${SCRATCH}/pkgconfig_consumer COMMAND_ERROR_IS_FATAL ANY)
if(CHECKED)
  # A program with a mistake, run as it is and then against the installed
  # checked library.
  execute_process(COMMAND ${CC} -std=c99 -Wall -Wextra -pedantic -Werror
      ${SOURCE_DIR}/pkgconfig/misuse.c ${flags} -Wl,-rpath,${pkg_config_libdir}
      -o ${SCRATCH}/misuse
    COMMAND_ERROR_IS_FATAL ANY)
  include(${CMAKE_CURRENT_LIST_DIR}/checked_library.cmake)
  checked_library_stops(${SCRATCH}/misuse ${pkg_config_libdir}/rirevozove-checked)
endif()
message(STATUS "pkg-config consumer ran")
