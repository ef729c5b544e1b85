# Every header of the detail layer says that it is compiled into callers.
# (detail_tags.cmake checks that every name it declares is in the ABI
# namespace.)
#   cmake -DDETAIL_DIR=<include/rirevozove/detail> -P detail_headers.cmake
cmake_minimum_required(VERSION 3.25)
file(GLOB headers ${DETAIL_DIR}/*.hpp)
if(NOT headers)
  message(FATAL_ERROR "no headers in ${DETAIL_DIR}")
endif()
foreach(header IN LISTS headers)
  get_filename_component(name ${header} NAME)
  file(STRINGS ${header} lines)
  if(NOT "/* Compiled into callers: part of the ABI, see docs/abi.md. */" IN_LIST lines)
    message(SEND_ERROR "${name} does not say that it is compiled into callers")
  endif()
endforeach()
