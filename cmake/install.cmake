# Installs the library, its headers, a pkg-config file and a CMake package,
# and exports the build tree so that a project can use it unbuilt.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(RIREVOZOVE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/rirevozove)

target_include_directories(rirevozove PUBLIC
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
install(TARGETS rirevozove EXPORT rirevozoveTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES include/rirevozove.h include/rirevozove.hpp
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/rirevozove DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(EXPORT rirevozoveTargets NAMESPACE rirevozove::
  DESTINATION ${RIREVOZOVE_CMAKE_DIR})
export(EXPORT rirevozoveTargets NAMESPACE rirevozove::
  FILE ${PROJECT_BINARY_DIR}/rirevozoveTargets.cmake)

configure_package_config_file(cmake/rirevozoveConfig.cmake.in
  ${PROJECT_BINARY_DIR}/rirevozoveConfig.cmake
  INSTALL_DESTINATION ${RIREVOZOVE_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/rirevozoveConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/rirevozoveConfig.cmake
              ${PROJECT_BINARY_DIR}/rirevozoveConfigVersion.cmake
  DESTINATION ${RIREVOZOVE_CMAKE_DIR})

# The prefix is found from the .pc file's own place, so that an install
# with --prefix or DESTDIR elsewhere still gives the right paths. Absolute
# install directories are kept as given; relative ones hang off the prefix.
file(RELATIVE_PATH RIREVOZOVE_PC_PREFIX
  ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" RIREVOZOVE_PC_PREFIX "${RIREVOZOVE_PC_PREFIX}")
foreach(dir INCLUDEDIR LIBDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(RIREVOZOVE_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(RIREVOZOVE_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(cmake/rirevozove.pc.in ${PROJECT_BINARY_DIR}/rirevozove.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/rirevozove.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
