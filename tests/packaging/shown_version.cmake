# The version users are shown: project(VERSION) is CHANGELOG.md's newest
# release, and pkg-config's version (of the development files installed
# into SCRATCH) and rirevozove-stat --version are that release, followed by
# "+unreleased" while CHANGELOG.md lists changes under Unreleased.
#   cmake -DCHANGELOG=... -DVERSION=<project version> -DBUILD_DIR=... -DSCRATCH=...
#         [-DTOOL=... [-DEMULATOR=...]] -P shown_version.cmake
cmake_minimum_required(VERSION 3.25)

file(STRINGS ${CHANGELOG} headings REGEX "^## ")
set(expected ${VERSION})
list(GET headings 0 newest)
if(newest STREQUAL "## Unreleased")
  set(expected "${VERSION}+unreleased")
  list(GET headings 1 newest)
endif()
if(NOT newest MATCHES "^## ${VERSION} \\(")
  message(FATAL_ERROR "project(VERSION) is ${VERSION}; CHANGELOG.md's newest release is [${newest}]")
endif()

file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${SCRATCH}
    --component development
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(GLOB_RECURSE pc_file ${SCRATCH}/*/rirevozove.pc)
if(NOT pc_file)
  message(FATAL_ERROR "the development files installed no rirevozove.pc")
endif()
file(STRINGS ${pc_file} pc_version REGEX "^Version:")
if(NOT pc_version STREQUAL "Version: ${expected}")
  message(FATAL_ERROR "${pc_file} says [${pc_version}], not Version: ${expected}")
endif()
if(TOOL)
  execute_process(COMMAND ${EMULATOR} ${TOOL} --version
    OUTPUT_VARIABLE out COMMAND_ERROR_IS_FATAL ANY)
  if(NOT out STREQUAL "rirevozove-stat ${expected}\n")
    message(FATAL_ERROR "rirevozove-stat --version printed [${out}], not rirevozove-stat ${expected}")
  endif()
endif()
message(STATUS "the builds show ${expected}")
