# Installs the library (component runtime); the headers, man pages, a
# pkg-config file, a CMake package and the valgrind suppressions (component
# development); and exports the build tree so that a project can use it
# unbuilt.
include(CMakePackageConfigHelpers)

set(RIREVOZOVE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/rirevozove)

# Where the dynamic loader looks without being told: no run path is needed
# for a library installed there.
set(RIREVOZOVE_LOADER_DIRS /lib /usr/lib)
if(CMAKE_LIBRARY_ARCHITECTURE)
  list(APPEND RIREVOZOVE_LOADER_DIRS
    /lib/${CMAKE_LIBRARY_ARCHITECTURE} /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE})
endif()

install(TARGETS rirevozove rirevozove_cxx EXPORT rirevozoveTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime)
# The whole include tree: rirevozove.hpp includes the headers under
# include/rirevozove/.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT development)
install(DIRECTORY ${RIREVOZOVE_MAN3_DIR}/ DESTINATION ${CMAKE_INSTALL_MANDIR}/man3
  COMPONENT development)

# What valgrind reports of a program that follows our advice and is no
# fault of its own (liburcu's call_rcu thread), for valgrind --suppressions;
# pkg-config's valgrind_suppressions names it.
install(FILES ${PROJECT_SOURCE_DIR}/tools/valgrind/rirevozove.supp
  DESTINATION ${CMAKE_INSTALL_DATADIR}/rirevozove/valgrind COMPONENT development)

install(EXPORT rirevozoveTargets NAMESPACE rirevozove::
  DESTINATION ${RIREVOZOVE_CMAKE_DIR} COMPONENT development)
export(EXPORT rirevozoveTargets NAMESPACE rirevozove::
  FILE ${PROJECT_BINARY_DIR}/rirevozoveTargets.cmake)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/templates/rirevozoveConfig.cmake.in
  ${PROJECT_BINARY_DIR}/rirevozoveConfig.cmake
  INSTALL_DESTINATION ${RIREVOZOVE_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/rirevozoveConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/rirevozoveConfig.cmake
              ${PROJECT_BINARY_DIR}/rirevozoveConfigVersion.cmake
  DESTINATION ${RIREVOZOVE_CMAKE_DIR} COMPONENT development)

# The prefix is found from the .pc file's own place, so that an install
# with --prefix or DESTDIR elsewhere still gives the right paths. Absolute
# install directories are kept as given; relative ones hang off the prefix.
file(RELATIVE_PATH RIREVOZOVE_PC_PREFIX
  ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" RIREVOZOVE_PC_PREFIX "${RIREVOZOVE_PC_PREFIX}")
foreach(dir INCLUDEDIR LIBDIR DATADIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(RIREVOZOVE_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(RIREVOZOVE_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/templates/rirevozove.pc.in ${PROJECT_BINARY_DIR}/rirevozove.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/rirevozove.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
