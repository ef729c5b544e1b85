# FindURCU: liburcu, for the concurrency tests, the read-copy-update example
# and the benchmark against cds_lfht.
#
# Natively it is Debian's liburcu-dev. For the 32-bit ARM cross build it is
# the liburcu-dev:armhf package unpacked (not installed: installing it would
# pull in a second armhf libc beside the cross toolchain's) into
# URCU_ARMHF_ROOT; its static libraries link against the cross toolchain's
# libc.
#
# Imported targets, when found:
#   URCU::urcu  the default flavour, with call_rcu()
#   URCU::cds   the lock-free data structures (cds_lfht), with URCU::urcu
# Result variable: URCU_FOUND.
include(FindPackageHandleStandardArgs)
find_package(Threads QUIET)

if(CMAKE_CROSSCOMPILING)
  set(URCU_ARMHF_ROOT /opt/liburcu-armhf CACHE PATH
      "Where liburcu-dev:armhf is unpacked (dpkg -x)")
  set(urcu_triple ${CMAKE_LIBRARY_ARCHITECTURE})
  if(NOT urcu_triple)
    set(urcu_triple arm-linux-gnueabihf)
  endif()
  set(urcu_search
    PATHS ${URCU_ARMHF_ROOT}/usr/include/${urcu_triple}
          ${URCU_ARMHF_ROOT}/usr/lib/${urcu_triple}
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_path(URCU_INCLUDE_DIR urcu.h ${urcu_search})
  find_library(URCU_LIBRARY liburcu.a ${urcu_search})
  find_library(URCU_COMMON_LIBRARY liburcu-common.a ${urcu_search})
  find_library(URCU_CDS_LIBRARY liburcu-cds.a ${urcu_search})
else()
  find_path(URCU_INCLUDE_DIR urcu.h)
  find_library(URCU_LIBRARY urcu)
  find_library(URCU_COMMON_LIBRARY urcu-common)
  find_library(URCU_CDS_LIBRARY urcu-cds)
endif()

find_package_handle_standard_args(URCU
  REQUIRED_VARS URCU_LIBRARY URCU_COMMON_LIBRARY URCU_CDS_LIBRARY URCU_INCLUDE_DIR
                Threads_FOUND)

if(URCU_FOUND AND NOT TARGET URCU::urcu)
  add_library(URCU::urcu INTERFACE IMPORTED)
  target_include_directories(URCU::urcu SYSTEM INTERFACE ${URCU_INCLUDE_DIR})
  target_link_libraries(URCU::urcu INTERFACE
    ${URCU_LIBRARY} ${URCU_COMMON_LIBRARY} Threads::Threads)
  add_library(URCU::cds INTERFACE IMPORTED)
  target_link_libraries(URCU::cds INTERFACE ${URCU_CDS_LIBRARY} URCU::urcu)
endif()
mark_as_advanced(URCU_INCLUDE_DIR URCU_LIBRARY URCU_COMMON_LIBRARY URCU_CDS_LIBRARY)
