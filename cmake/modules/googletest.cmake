# GoogleTest for the tests: the installed one, or built from the sources
# Debian ships in /usr/src/googletest. A cross build always takes the
# sources, since the installed libraries are for the build machine. Sets
# RIREVOZOVE_HAVE_GTEST; without GoogleTest the tests are off, said once.
option(RIREVOZOVE_GTEST_FROM_SOURCE
       "Build GoogleTest from RIREVOZOVE_GTEST_SOURCE_DIR instead of the installed one"
       ${CMAKE_CROSSCOMPILING})
set(RIREVOZOVE_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources, built for the tests when the installed one cannot be used")

set(RIREVOZOVE_HAVE_GTEST OFF)
if(NOT RIREVOZOVE_GTEST_FROM_SOURCE)
  find_package(GTest QUIET)
  if(GTest_FOUND)
    set(RIREVOZOVE_HAVE_GTEST ON)
  endif()
endif()
if(NOT RIREVOZOVE_HAVE_GTEST AND EXISTS ${RIREVOZOVE_GTEST_SOURCE_DIR}/CMakeLists.txt)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${RIREVOZOVE_GTEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest
    EXCLUDE_FROM_ALL)
  # Not our code: its warnings are its own business.
  set_target_properties(gtest gtest_main PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
  set(RIREVOZOVE_HAVE_GTEST ON)
endif()
if(NOT RIREVOZOVE_HAVE_GTEST)
  message(WARNING
    "GoogleTest is neither installed for this target nor found as sources in "
    "${RIREVOZOVE_GTEST_SOURCE_DIR}: the tests are off. Install libgtest-dev "
    "(Debian), or configure with -DRIREVOZOVE_BUILD_TESTS=OFF.")
endif()
