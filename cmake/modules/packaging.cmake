# Debian packages, made by CPack's DEB generator from a build configured
# with CMAKE_INSTALL_PREFIX=/usr (the package presets):
#   librirevozove      the library, in the multiarch library directory
#   librirevozove-dev  headers, pkg-config file, CMake package, man 3 and 7 pages,
#                      gdb printers, valgrind suppressions, the checked library
#   rirevozove-stat    the tool and its man page
# CPack rather than debian/ and debhelper: the packages come from the same
# install rules as every other install, and the armhf ones from the cross
# build itself, with no foreign dpkg architecture to set up on the build
# machine. What debhelper would work out (dependencies from the ELF files,
# symbols file, ldconfig trigger, copyright and changelog) is done here and
# in cmake/templates/deb/.
if(NOT RIREVOZOVE_GZIP)
  return()
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(deb_arch amd64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm" AND CMAKE_C_COMPILER MATCHES "gnueabihf")
  set(deb_arch armhf)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(deb_arch arm64)
else()
  # No gzip, or no Debian architecture known for this target: no packages.
  return()
endif()

set(RIREVOZOVE_DEB_VERSION ${RIREVOZOVE_VERSION_STRING}-1)
set(RIREVOZOVE_DEB_MAINTAINER "rirevozove developers <developers@rirevozove.invalid>")
set(RIREVOZOVE_DEB_DATE "Tue, 22 Dec 2026 00:00:00 +0000")
set(deb_packages runtime:librirevozove development:librirevozove-dev tool:rirevozove-stat)

# Each package's copyright and changelogs, installed only into packages:
# the Debian one, and ours (CHANGELOG.md) as the upstream changelog.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
foreach(entry IN LISTS deb_packages)
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 component)
  list(GET entry 1 package)
  set(doc ${PROJECT_BINARY_DIR}/deb/doc/${package})
  set(RIREVOZOVE_DEB_PACKAGE ${package})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/templates/deb/copyright ${doc}/copyright @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/templates/deb/changelog.Debian.in ${doc}/changelog.Debian @ONLY)
  execute_process(COMMAND ${RIREVOZOVE_GZIP} -9nc ${doc}/changelog.Debian
    OUTPUT_FILE ${doc}/changelog.Debian.gz COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${RIREVOZOVE_GZIP} -9nc ${PROJECT_SOURCE_DIR}/CHANGELOG.md
    OUTPUT_FILE ${doc}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${doc}/copyright ${doc}/changelog.Debian.gz ${doc}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
    COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

# What lintian says of the library that follows from its file name and
# SONAME, rirevozove.so, which are as specified: overridden, with why.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/templates/deb/librirevozove.lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME librirevozove
  COMPONENT runtime EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rirevozove)
set(CPACK_PACKAGE_VENDOR "rirevozove developers")
set(CPACK_PACKAGE_VERSION ${RIREVOZOVE_VERSION_STRING})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
if(RIREVOZOVE_BUILD_TOOLS)
  list(APPEND CPACK_COMPONENTS_ALL tool)
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_THREADS 1)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${deb_arch})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${RIREVOZOVE_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME librirevozove)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "fixed-size intrusive hash tables with a flat C interface
rirevozove.so keeps fixed-size hash tables over records that the calling
program owns: each record embeds an entry header followed by its key of up
to fifteen 32-bit words. Tables are found by key, walked bucket by bucket
and checked for consistency. The library needs nothing but libc.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME librirevozove-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
  "librirevozove (= ${RIREVOZOVE_DEB_VERSION})")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
  "fixed-size intrusive hash tables - development files
rirevozove.so keeps fixed-size hash tables over records that the calling
program owns. This package holds the C header, the typed C++20 layer, the
pkg-config file, the CMake package, a manual page for every call and macro,
one for the C++ layer and the overview, rirevozove(7), gdb pretty-printers
for the tables, which gdb loads with the library, and the checked library,
which aborts naming the call on a broken caller obligation: a program runs
against it with LD_LIBRARY_PATH=/usr/lib/<triplet>/rirevozove-checked.")
set(CPACK_DEBIAN_TOOL_PACKAGE_NAME rirevozove-stat)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION devel)
set(CPACK_COMPONENT_TOOL_DESCRIPTION
  "bucket-count tuning for rirevozove hash tables
rirevozove-stat builds real rirevozove tables from a file of keys and shows
how the keys spread over the buckets for the bucket counts asked for, or
suggests one.")

# Worked out by cpack from the built files themselves: the dependencies
# of each package (from what its ELF files need) and the library's symbols
# file; see cmake/scripts/cpack_package_config.cmake.
set(CPACK_RIREVOZOVE_READELF ${CMAKE_READELF})
set(CPACK_RIREVOZOVE_NM ${CMAKE_NM})
set(CPACK_RIREVOZOVE_DEB_VERSION ${RIREVOZOVE_DEB_VERSION})
set(CPACK_RIREVOZOVE_CONTROL_DIR ${PROJECT_BINARY_DIR}/deb/control)
set(CPACK_RIREVOZOVE_BUILT_FILES ${PROJECT_BINARY_DIR}/deb/built_files.cmake)
set(built "set(RIREVOZOVE_LIBRARY \"$<TARGET_FILE:rirevozove>\")\n")
if(RIREVOZOVE_BUILD_TOOLS)
  string(APPEND built "set(RIREVOZOVE_TOOL \"$<TARGET_FILE:rirevozove-stat>\")\n")
endif()
if(TARGET rirevozove_checked)
  string(APPEND built "set(RIREVOZOVE_CHECKED_LIBRARY \"$<TARGET_FILE:rirevozove_checked>\")\n")
endif()
file(GENERATE OUTPUT ${CPACK_RIREVOZOVE_BUILT_FILES} CONTENT "${built}")
file(WRITE ${PROJECT_BINARY_DIR}/deb/control/triggers
  "# The library is installed into a directory of the loader's cache.\nactivate-noawait ldconfig\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
  ${PROJECT_BINARY_DIR}/deb/control/triggers ${PROJECT_BINARY_DIR}/deb/control/symbols)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/scripts/cpack_package_config.cmake)
include(CPack)
