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
# The checked library, for programs run against it by LD_LIBRARY_PATH:
# a directory the loader never searches unless told, and no export.
if(TARGET rirevozove_checked)
  set(RIREVOZOVE_CHECKED_DIR ${CMAKE_INSTALL_LIBDIR}/rirevozove-checked)
  install(TARGETS rirevozove_checked
    LIBRARY DESTINATION ${RIREVOZOVE_CHECKED_DIR} COMPONENT development)
endif()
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

# The pkg-config file names the prefix the tree is installed to, known only
# when it is installed (cmake --install --prefix may change it), so it is
# written then.
install(CODE "
  set(PC_TEMPLATE \"${PROJECT_SOURCE_DIR}/cmake/templates/rirevozove.pc.in\")
  set(PC_STAGE_DIR \"${PROJECT_BINARY_DIR}/pkgconfig\")
  set(PC_VERSION \"${RIREVOZOVE_VERSION_STRING}\")
  set(PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(PC_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/scripts/install_pkg_config.cmake\")
  " COMPONENT development)
