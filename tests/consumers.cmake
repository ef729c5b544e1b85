# Installs the built library into a scratch prefix, then builds and runs
# consumers: with KIND=cmake one that finds the installed CMake package and
# one that finds the exported build tree, with KIND=pkgconfig a C program
# built from pkg-config's flags alone.
#   cmake -DKIND=... -DBUILD_DIR=... -DSOURCE_DIR=... -DSCRATCH=... -DCC=...
#         -P consumers.cmake
cmake_minimum_required(VERSION 3.25)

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
  execute_process(COMMAND ${build}/consumer COMMAND_ERROR_IS_FATAL ANY)
endfunction()

if(KIND STREQUAL "cmake")
  file(GLOB_RECURSE installed_config ${stage}/*/rirevozoveConfig.cmake)
  get_filename_component(installed_dir "${installed_config}" DIRECTORY)
  cmake_consumer(installed "${installed_dir}")
  cmake_consumer(build_tree "${BUILD_DIR}")
  message(STATUS "installed package and build tree consumers ran")
  return()
endif()

file(GLOB_RECURSE pc_file ${stage}/*/rirevozove.pc)
get_filename_component(pc_dir "${pc_file}" DIRECTORY)
set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
execute_process(COMMAND pkg-config --cflags --libs rirevozove
  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(flags UNIX_COMMAND "${flags}")
execute_process(COMMAND ${CC} -std=c99 -Wall -Wextra -pedantic -Werror
    ${SOURCE_DIR}/pkgconfig/main.c ${flags} -o ${SCRATCH}/pkgconfig_consumer
  COMMAND_ERROR_IS_FATAL ANY)
get_filename_component(lib_dir "${pc_dir}" DIRECTORY)
set(ENV{LD_LIBRARY_PATH} "${lib_dir}")
execute_process(COMMAND ${SCRATCH}/pkgconfig_consumer COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "pkg-config consumer ran")
