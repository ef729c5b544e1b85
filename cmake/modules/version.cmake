# RIREVOZOVE_VERSION_STRING, the version that the builds show their users
# (pkg-config, the packages, the manual pages, rirevozove-stat --version):
# project(VERSION) while CHANGELOG.md's newest section is a release, and
# project(VERSION) with "+unreleased" while it lists changes under
# "Unreleased", which no release has shipped. Debian and pkg-config both
# order 1.2.0 < 1.2.0+unreleased < 1.2.1. The RIREVOZOVE_VERSION_ macros of
# rirevozove.h and the CMake package's version stay the numeric release.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md rirevozove_sections REGEX "^## ")
list(GET rirevozove_sections 0 rirevozove_newest)
if(rirevozove_newest STREQUAL "## Unreleased")
  set(RIREVOZOVE_VERSION_STRING "${PROJECT_VERSION}+unreleased")
else()
  set(RIREVOZOVE_VERSION_STRING "${PROJECT_VERSION}")
endif()
unset(rirevozove_sections)
unset(rirevozove_newest)
