# The Debian packages as a user gets them: a Release build of the tree
# installed under /usr is packed by cpack; the packages must carry the
# right architecture, files and dependencies (the library libc6 alone).
# They are unpacked into a scratch root, and the pkg-config consumer is
# built against that root and run, with no LD_LIBRARY_PATH.
#   cmake -DLIBRARY_SOURCE=... -DSOURCE_DIR=<tests/packaging/consumers> -DSCRATCH=...
#         -DCC=... -DARCH=<Debian architecture> -DMULTIARCH=<triplet> [-DGDB=...]
#         -P packages.cmake
cmake_minimum_required(VERSION 3.25)

unset(ENV{LD_LIBRARY_PATH})
file(REMOVE_RECURSE ${SCRATCH})
set(build ${SCRATCH}/build)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${LIBRARY_SOURCE} -B ${build} -G Ninja
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr
    -DRIREVOZOVE_BUILD_TESTS=OFF -DRIREVOZOVE_BUILD_EXAMPLES=OFF
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} --parallel 4
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} -G DEB WORKING_DIRECTORY ${build}
  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${out}")
endif()

function(expect text pattern what)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "${what}: expected to match [${pattern}]:\n${text}")
  endif()
endfunction()

set(libdir usr/lib/${MULTIARCH})
set(root ${SCRATCH}/root)
foreach(expected
    "librirevozove|^libc6 \\(>= [0-9.]+\\)$|./${libdir}/rirevozove.so\n"
    "librirevozove-dev|^librirevozove \\(= [0-9.]+(\\+unreleased)?-1\\), libc6 \\(>= [0-9.]+\\)$|./usr/include/rirevozove.h\n.*./usr/include/rirevozove.hpp\n.*./${libdir}/cmake/rirevozove/rirevozoveConfig.cmake\n.*./${libdir}/pkgconfig/rirevozove.pc\n.*./${libdir}/rirevozove-checked/rirevozove.so\n.*./usr/share/man/man3/ZELVARKE_FOR_EACH_SAFE.3.gz\n.*./usr/share/man/man3/rirevozove-cxx.3.gz\n.*./usr/share/man/man3/zelvark_first_table.3.gz\n.*./usr/share/man/man3/zelvarke_find.3.gz\n.*./usr/share/man/man7/rirevozove.7.gz\n.*./usr/share/rirevozove/valgrind/rirevozove.supp\n"
    "rirevozove-stat|librirevozove \\(= [0-9.]+(\\+unreleased)?-1\\)|./usr/bin/rirevozove-stat\n.*./usr/share/man/man1/rirevozove-stat.1.gz\n")
  string(REPLACE "|" ";" expected "${expected}")
  list(GET expected 0 package)
  list(GET expected 1 depends)
  list(GET expected 2 files)
  file(GLOB deb ${build}/packages/${package}_*_${ARCH}.deb)
  if(NOT deb)
    file(GLOB made ${build}/packages/*.deb)
    message(FATAL_ERROR "no ${package} package for ${ARCH}; cpack made: ${made}")
  endif()
  foreach(field Package Architecture Depends)
    execute_process(COMMAND dpkg-deb -f ${deb} ${field}
      OUTPUT_VARIABLE ${field} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  expect("${Package}" "^${package}$" "${deb} Package")
  expect("${Architecture}" "^${ARCH}$" "${deb} Architecture")
  expect("${Depends}" "${depends}" "${deb} Depends")
  execute_process(COMMAND dpkg-deb -c ${deb} OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
  expect("${listing}" "${files}" "${deb} files")
  expect("${listing}" "./usr/share/doc/${package}/copyright\n" "${deb} files")
  expect("${listing}" "./usr/share/doc/${package}/changelog.gz\n" "${deb} files")
  string(REGEX MATCHALL "[^\n]+" entries "${listing}")
  foreach(entry IN LISTS entries)
    if(NOT entry MATCHES " root/root ")
      message(FATAL_ERROR "${deb} holds a file not owned by root: ${entry}")
    endif()
  endforeach()
  if(package STREQUAL "librirevozove-dev")
    # The whole include tree: rirevozove.hpp includes what lies below it.
    file(GLOB_RECURSE headers RELATIVE ${LIBRARY_SOURCE}/include ${LIBRARY_SOURCE}/include/*)
    foreach(header IN LISTS headers)
      expect("${listing}" "./usr/include/${header}\n" "${deb} files")
    endforeach()
    # The pages of the inline lookups' header beside those of rirevozove.h.
    expect("${listing}" "./usr/share/man/man3/zelvarke_lookup_find.3.gz\n" "${deb} files")
    # gdb's printers, in its auto-load directory for the library's path.
    expect("${listing}" "./usr/share/gdb/auto-load/${libdir}/rirevozove.so-gdb.py\n" "${deb} files")
    expect("${listing}" "./usr/share/rirevozove/gdb/rirevozove_printers.py\n" "${deb} files")
  endif()
  execute_process(COMMAND dpkg-deb -x ${deb} ${root} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# The packaged file names the places the packages install to, as whole,
# clean paths; the consumer is built against the unpacked packages alone,
# taken as a system root.
set(ENV{PKG_CONFIG_PATH} "${root}/${libdir}/pkgconfig")
set(ENV{PKG_CONFIG_LIBDIR} "${root}/${libdir}/pkgconfig")
unset(ENV{PKG_CONFIG_SYSROOT_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/pkg_config_paths.cmake)
pkg_config_paths("the packaged pkg-config file" "${root}" "in the packages"
  "prefix|/usr" "includedir|/usr/include" "libdir|/${libdir}"
  "valgrind_suppressions|/usr/share/rirevozove/valgrind/rirevozove.supp")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${root}")
execute_process(COMMAND pkg-config --cflags --libs rirevozove
  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(FIND "${flags}" "-L${root}/${libdir} " at)
if(at EQUAL -1)
  message(FATAL_ERROR "pkg-config does not lead into the unpacked packages: ${flags}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
execute_process(COMMAND ${CC} -std=c99 -Wall -Wextra -pedantic -Werror
    ${SOURCE_DIR}/pkgconfig/main.c ${flags} -Wl,-rpath,${root}/${libdir}
    -o ${SCRATCH}/consumer
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${SCRATCH}/consumer COMMAND_ERROR_IS_FATAL ANY)
# A program with a mistake, against the packaged checked library.
execute_process(COMMAND ${CC} -std=c99 -Wall -Wextra -pedantic -Werror
    ${SOURCE_DIR}/pkgconfig/misuse.c ${flags} -Wl,-rpath,${root}/${libdir}
    -o ${SCRATCH}/misuse
  COMMAND_ERROR_IS_FATAL ANY)
include(${CMAKE_CURRENT_LIST_DIR}/checked_library.cmake)
checked_library_stops(${SCRATCH}/misuse ${root}/${libdir}/rirevozove-checked)
# The packaged auto-load file finds the packaged printers, unpacked where
# they are: by a path relative to itself.
if(GDB)
  execute_process(COMMAND ${GDB} -batch -nx
      -ex "source ${root}/usr/share/gdb/auto-load/${libdir}/rirevozove.so-gdb.py"
      -ex "help info rirevozove-tables" -ex "info pretty-printer"
    OUTPUT_VARIABLE out ERROR_VARIABLE out COMMAND_ERROR_IS_FATAL ANY)
  if(NOT out MATCHES "List the registered rirevozove tables" OR NOT out MATCHES "\n  rirevozove\n")
    message(FATAL_ERROR "the packaged gdb printers did not load:\n${out}")
  endif()
endif()
message(STATUS "the ${ARCH} packages hold what they should; the consumer built against them ran")
