# Section-3 manual pages, written at build time from the kernel-doc comments
# of the C headers, rirevozove.h and rirevozove/inline.h: one page per
# documented call, macro, record and variable, so that a call added to a
# header gets its page with no other change; each refers to the overview,
# rirevozove(7). The pages are compressed as Debian installs them; man
# reads them either way.
find_program(RIREVOZOVE_GZIP gzip)
set(RIREVOZOVE_MAN3_DIR ${PROJECT_BINARY_DIR}/man/man3)
set(RIREVOZOVE_MAN_STAMP ${PROJECT_BINARY_DIR}/man/man3.stamp)
set(RIREVOZOVE_C_HEADERS
  ${PROJECT_SOURCE_DIR}/include/rirevozove.h
  ${PROJECT_SOURCE_DIR}/include/rirevozove/inline.h)
list(JOIN RIREVOZOVE_C_HEADERS "," c_headers)
add_custom_command(OUTPUT ${RIREVOZOVE_MAN_STAMP}
  COMMAND ${CMAKE_COMMAND}
    -DHEADER=${c_headers} -DINCLUDE_DIR=${PROJECT_SOURCE_DIR}/include
    -DOUT_DIR=${RIREVOZOVE_MAN3_DIR} -DVERSION=${RIREVOZOVE_VERSION_STRING}
    -DGZIP=${RIREVOZOVE_GZIP} "-DSEE_ALSO=rirevozove(7)"
    -P ${PROJECT_SOURCE_DIR}/cmake/scripts/kernel_doc_man.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${RIREVOZOVE_MAN_STAMP}
  DEPENDS ${RIREVOZOVE_C_HEADERS}
          ${PROJECT_SOURCE_DIR}/cmake/scripts/kernel_doc_man.cmake
  COMMENT "Manual pages from rirevozove.h and rirevozove/inline.h"
  VERBATIM)
add_custom_target(rirevozove_manpages ALL DEPENDS ${RIREVOZOVE_MAN_STAMP})

# rirevozove_man_page(<page source> <section> <component>): a page written
# by hand, compressed alike, installed with the component. A source named
# *.in has its @RIREVOZOVE_VERSION_STRING@ filled in. The pages' paths are kept in the
# global property RIREVOZOVE_WRITTEN_MAN_PAGES, for the manpages test.
function(rirevozove_man_page source section component)
  get_filename_component(name ${source} NAME)
  if(name MATCHES "^(.*)\\.in$")
    set(name ${CMAKE_MATCH_1})
    set(configured ${PROJECT_BINARY_DIR}/man/configured/${name})
    configure_file(${source} ${configured} @ONLY)
    set(source ${configured})
  endif()
  # Not in the generated man3 directory, which keeps only the headers' pages.
  set(dir ${PROJECT_BINARY_DIR}/man/written/man${section})
  set(out ${dir}/${name})
  if(RIREVOZOVE_GZIP)
    add_custom_command(OUTPUT ${out}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${out}
      COMMAND ${RIREVOZOVE_GZIP} -9nf ${out}
      DEPENDS ${source} VERBATIM)
    set(out ${out}.gz)
  else()
    configure_file(${source} ${out} COPYONLY)
  endif()
  add_custom_target(rirevozove_man${section}_${name} ALL DEPENDS ${out})
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section}
    COMPONENT ${component})
  set_property(GLOBAL APPEND PROPERTY RIREVOZOVE_WRITTEN_MAN_PAGES ${out})
endfunction()

# rirevozove_man1(<page source>): a section-1 page, installed with
# component tool.
function(rirevozove_man1 source)
  rirevozove_man_page(${source} 1 tool)
endfunction()

# The overview, rirevozove(7), and the C++ layer's page, rirevozove-cxx(3),
# with the development files.
rirevozove_man_page(${PROJECT_SOURCE_DIR}/docs/rirevozove.7.in 7 development)
rirevozove_man_page(${PROJECT_SOURCE_DIR}/docs/rirevozove-cxx.3.in 3 development)
