# The version macros of rirevozove.h are the project's version.
#   cmake -DHEADER=... -DVERSION=<major.minor.patch> -P version_macros.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${HEADER} header)
set(parts "")
foreach(part MAJOR MINOR PATCH)
  if(NOT header MATCHES "\n#define RIREVOZOVE_VERSION_${part} ([0-9]+)\n")
    message(FATAL_ERROR "${HEADER} defines no RIREVOZOVE_VERSION_${part} as a number")
  endif()
  list(APPEND parts ${CMAKE_MATCH_1})
endforeach()
list(JOIN parts "." header_version)
if(NOT header_version STREQUAL VERSION)
  message(FATAL_ERROR "rirevozove.h says ${header_version}, the project ${VERSION}: "
    "change the RIREVOZOVE_VERSION_ macros with project(VERSION)")
endif()
message(STATUS "rirevozove.h and the project both say ${VERSION}")
