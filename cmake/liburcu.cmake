# liburcu, for the concurrency tests, the read-copy-update example and the
# benchmark against cds_lfht. Natively it is Debian's liburcu-dev. For the
# 32-bit ARM cross build it is the liburcu-dev:armhf package unpacked (not
# installed: installing it would pull in a second armhf libc beside the
# cross toolchain's) into RIREVOZOVE_URCU_ARMHF_ROOT; its static libraries
# link against the cross toolchain's libc.
#
# Defines the targets rirevozove_urcu (the default flavour with call_rcu)
# and rirevozove_urcu_cds (the lock-free data structures) when found, for
# the whole build: callers test if(TARGET rirevozove_urcu).
include_guard(GLOBAL)

find_package(Threads REQUIRED)

if(CMAKE_CROSSCOMPILING)
  set(RIREVOZOVE_URCU_ARMHF_ROOT /opt/liburcu-armhf CACHE PATH
      "Where liburcu-dev:armhf is unpacked (dpkg -x)")
  set(urcu_triple ${CMAKE_LIBRARY_ARCHITECTURE})
  if(NOT urcu_triple)
    set(urcu_triple arm-linux-gnueabihf)
  endif()
  set(urcu_search
    PATHS ${RIREVOZOVE_URCU_ARMHF_ROOT}/usr/include/${urcu_triple}
          ${RIREVOZOVE_URCU_ARMHF_ROOT}/usr/lib/${urcu_triple}
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_path(RIREVOZOVE_URCU_INCLUDE_DIR urcu.h ${urcu_search})
  find_library(RIREVOZOVE_URCU_LIBRARY liburcu.a ${urcu_search})
  find_library(RIREVOZOVE_URCU_COMMON_LIBRARY liburcu-common.a ${urcu_search})
  find_library(RIREVOZOVE_URCU_CDS_LIBRARY liburcu-cds.a ${urcu_search})
else()
  find_path(RIREVOZOVE_URCU_INCLUDE_DIR urcu.h)
  find_library(RIREVOZOVE_URCU_LIBRARY urcu)
  find_library(RIREVOZOVE_URCU_COMMON_LIBRARY urcu-common)
  find_library(RIREVOZOVE_URCU_CDS_LIBRARY urcu-cds)
endif()

if(RIREVOZOVE_URCU_INCLUDE_DIR AND RIREVOZOVE_URCU_LIBRARY AND
   RIREVOZOVE_URCU_COMMON_LIBRARY AND RIREVOZOVE_URCU_CDS_LIBRARY)
  add_library(rirevozove_urcu INTERFACE IMPORTED GLOBAL)
  target_include_directories(rirevozove_urcu SYSTEM INTERFACE ${RIREVOZOVE_URCU_INCLUDE_DIR})
  target_link_libraries(rirevozove_urcu INTERFACE
    ${RIREVOZOVE_URCU_LIBRARY} ${RIREVOZOVE_URCU_COMMON_LIBRARY} Threads::Threads)
  add_library(rirevozove_urcu_cds INTERFACE IMPORTED GLOBAL)
  target_link_libraries(rirevozove_urcu_cds INTERFACE
    ${RIREVOZOVE_URCU_CDS_LIBRARY} rirevozove_urcu)
else()
  message(STATUS "liburcu not found: no concurrency tests, read-copy-update example or cds_lfht benchmark")
endif()
