# The project's options, and rirevozove_project_options: what every target
# of ours (never a user's) is built with - warnings, and the sanitizers the
# options ask for.

# Tests, examples and tools are ours to build when this is the project being
# built; a project that adds this one as a subdirectory or through
# FetchContent gets the library, its alias and the headers only.
option(RIREVOZOVE_BUILD_TESTS "Build the unit tests" ${PROJECT_IS_TOP_LEVEL})
option(RIREVOZOVE_BUILD_EXAMPLES "Build the example programs" ${PROJECT_IS_TOP_LEVEL})
option(RIREVOZOVE_BUILD_TOOLS "Build the command-line tools" ${PROJECT_IS_TOP_LEVEL})
option(RIREVOZOVE_BUILD_BENCHMARKS "Build the benchmarks (Google Benchmark, uthash, Boost, Abseil)" OFF)
option(RIREVOZOVE_INSTALL
       "Install the library, headers, man pages and package files (and the tools built)"
       ${PROJECT_IS_TOP_LEVEL})
set(RIREVOZOVE_SANITIZE "" CACHE STRING
    "Sanitizers for every target of this project: address,undefined (or ON), thread, or empty")
set_property(CACHE RIREVOZOVE_SANITIZE PROPERTY STRINGS "" "address,undefined" "thread")
option(RIREVOZOVE_CHECKED
       "Checked build: the library aborts, naming the call, on a broken caller obligation it can see"
       OFF)
option(RIREVOZOVE_MODEL_CHECK
       "Build the model checker's scenarios of the write protocol (Relacy) and their tests" OFF)
option(RIREVOZOVE_CHECKED_LIBRARY
       "Build and install the checked library too, in <libdir>/rirevozove-checked"
       ${PROJECT_IS_TOP_LEVEL})
option(RIREVOZOVE_FUZZ
       "Build the libFuzzer target too (clang); implies address,undefined" OFF)

if(RIREVOZOVE_FUZZ AND NOT RIREVOZOVE_SANITIZE)
  set(RIREVOZOVE_SANITIZE address,undefined)
endif()
if(RIREVOZOVE_SANITIZE STREQUAL "ON" OR RIREVOZOVE_SANITIZE STREQUAL "TRUE")
  set(RIREVOZOVE_SANITIZE address,undefined)
endif()
if(RIREVOZOVE_SANITIZE AND NOT RIREVOZOVE_SANITIZE MATCHES "^(address,undefined|thread)$")
  message(FATAL_ERROR "RIREVOZOVE_SANITIZE is address,undefined, thread or empty, not ${RIREVOZOVE_SANITIZE}")
endif()
# A checked or sanitized library is no default one to stand beside.
if(RIREVOZOVE_CHECKED OR RIREVOZOVE_SANITIZE)
  set(RIREVOZOVE_CHECKED_LIBRARY OFF)
endif()
# Under ThreadSanitizer the tests that need address,undefined or none at
# all test for these.
set(RIREVOZOVE_THREAD_SANITIZER OFF)
if(RIREVOZOVE_SANITIZE STREQUAL "thread")
  set(RIREVOZOVE_THREAD_SANITIZER ON)
endif()

add_library(rirevozove_project_options INTERFACE)
# Warnings everywhere. They become errors where we build (the presets and
# CI set CMAKE_COMPILE_WARNING_AS_ERROR), never in a user's build, whose
# compiler may warn about things ours does not.
target_compile_options(rirevozove_project_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow)
if(RIREVOZOVE_SANITIZE)
  set(sanitizer_flags -fsanitize=${RIREVOZOVE_SANITIZE} -fno-omit-frame-pointer)
  if(NOT RIREVOZOVE_THREAD_SANITIZER)
    list(APPEND sanitizer_flags -fno-sanitize-recover=all)
  endif()
  target_compile_options(rirevozove_project_options INTERFACE ${sanitizer_flags})
  target_link_options(rirevozove_project_options INTERFACE -fsanitize=${RIREVOZOVE_SANITIZE})
endif()
# The library checks what it can see of its callers' obligations
# (src/checked.hpp); the tests see the same macro and test the aborts.
if(RIREVOZOVE_CHECKED)
  target_compile_definitions(rirevozove_project_options INTERFACE RIREVOZOVE_CHECKED=1)
endif()
if(RIREVOZOVE_FUZZ)
  target_compile_options(rirevozove_project_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
