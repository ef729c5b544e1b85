# Section-3 manual pages, written at build time from the kernel-doc comments
# of rirevozove.h: one page per documented call, macro and record, so that a
# call added to the header gets its page with no other change. The pages
# are compressed as Debian installs them; man reads them either way.
find_program(RIREVOZOVE_GZIP gzip)
set(RIREVOZOVE_MAN3_DIR ${PROJECT_BINARY_DIR}/man/man3)
set(RIREVOZOVE_MAN_STAMP ${PROJECT_BINARY_DIR}/man/man3.stamp)
add_custom_command(OUTPUT ${RIREVOZOVE_MAN_STAMP}
  COMMAND ${CMAKE_COMMAND}
    -DHEADER=${PROJECT_SOURCE_DIR}/include/rirevozove.h
    -DOUT_DIR=${RIREVOZOVE_MAN3_DIR} -DVERSION=${PROJECT_VERSION}
    -DGZIP=${RIREVOZOVE_GZIP}
    -P ${PROJECT_SOURCE_DIR}/cmake/scripts/kernel_doc_man.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${RIREVOZOVE_MAN_STAMP}
  DEPENDS ${PROJECT_SOURCE_DIR}/include/rirevozove.h
          ${PROJECT_SOURCE_DIR}/cmake/scripts/kernel_doc_man.cmake
  COMMENT "Manual pages from rirevozove.h"
  VERBATIM)
add_custom_target(rirevozove_manpages ALL DEPENDS ${RIREVOZOVE_MAN_STAMP})

# rirevozove_man1(<page source>): a section-1 page, compressed alike,
# installed with component tool.
function(rirevozove_man1 source)
  get_filename_component(name ${source} NAME)
  set(out ${PROJECT_BINARY_DIR}/man/man1/${name})
  if(RIREVOZOVE_GZIP)
    add_custom_command(OUTPUT ${out}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man/man1
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${out}
      COMMAND ${RIREVOZOVE_GZIP} -9nf ${out}
      DEPENDS ${source} VERBATIM)
    set(out ${out}.gz)
  else()
    configure_file(${source} ${out} COPYONLY)
  endif()
  add_custom_target(rirevozove_man1_${name} ALL DEPENDS ${out})
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
endfunction()
