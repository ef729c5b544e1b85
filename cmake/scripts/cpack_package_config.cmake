# Run by cpack before it packs: the Depends of each package from what its
# ELF files need, and the library's symbols file, which stands in for a
# shlibs file (that format cannot name the unversioned SONAME rirevozove.so).
cmake_policy(VERSION 3.25)
include(${CPACK_RIREVOZOVE_BUILT_FILES})

# elf_depends(<file> <out-var>): a Depends list for one ELF file, from its
# NEEDED entries and the highest version it needs of each library.
function(elf_depends file out)
  execute_process(COMMAND ${CPACK_RIREVOZOVE_READELF} -d -V ${file}
    OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" needed "${dump}")
  string(REGEX MATCHALL "Name: GLIBC_[0-9.]+" glibc "${dump}")
  string(REGEX MATCHALL "Name: GLIBCXX_3\\.4\\.[0-9]+" glibcxx "${dump}")
  set(libc_version 2.0)
  foreach(v IN LISTS glibc)
    string(REGEX REPLACE ".*GLIBC_" "" v "${v}")
    if(v VERSION_GREATER libc_version)
      set(libc_version ${v})
    endif()
  endforeach()
  # The GCC release that brought each libstdc++ symbol version; older ones
  # are older than any Debian release this is built on.
  set(gcc_version 9)
  foreach(v IN LISTS glibcxx)
    string(REGEX REPLACE ".*GLIBCXX_3\\.4\\." "" v "${v}")
    foreach(pair "28:10" "29:11" "30:12" "31:13" "32:14")
      string(REPLACE ":" ";" pair "${pair}")
      list(GET pair 0 symbol_version)
      list(GET pair 1 release)
      if(v GREATER_EQUAL symbol_version AND release GREATER gcc_version)
        set(gcc_version ${release})
      endif()
    endforeach()
  endforeach()
  set(depends "")
  foreach(entry IN LISTS needed)
    string(REGEX REPLACE ".*\\[(.*)\\]" "\\1" soname "${entry}")
    if(soname MATCHES "^(libc|libm|libdl|libpthread|librt)\\.so\\.")
      set(dep "libc6 (>= ${libc_version})")
    elseif(soname STREQUAL "libstdc++.so.6")
      set(dep "libstdc++6 (>= ${gcc_version})")
    elseif(soname STREQUAL "libgcc_s.so.1")
      set(dep "libgcc-s1 (>= 3.0)")
    elseif(soname STREQUAL "rirevozove.so")
      set(dep "librirevozove (= ${CPACK_RIREVOZOVE_DEB_VERSION})")
    else()
      message(FATAL_ERROR "${file} needs ${soname}: no Debian package is known for it")
    endif()
    if(NOT dep IN_LIST depends)
      list(APPEND depends "${dep}")
    endif()
  endforeach()
  list(JOIN depends ", " depends)
  set(${out} "${depends}" PARENT_SCOPE)
endfunction()

elf_depends(${RIREVOZOVE_LIBRARY} CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS)
if(RIREVOZOVE_TOOL)
  elf_depends(${RIREVOZOVE_TOOL} CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS)
endif()
# The development package carries the checked library, which needs libc.
if(RIREVOZOVE_CHECKED_LIBRARY)
  elf_depends(${RIREVOZOVE_CHECKED_LIBRARY} checked_depends)
  string(APPEND CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS ", ${checked_depends}")
endif()

# Every exported symbol with its version node, first in this release.
execute_process(COMMAND ${CPACK_RIREVOZOVE_NM} -D --defined-only --with-symbol-versions
    ${RIREVOZOVE_LIBRARY}
  OUTPUT_VARIABLE nm_out COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^\n]+" lines "${nm_out}")
set(symbols "")
foreach(line IN LISTS lines)
  if(line MATCHES " ([A-Za-z_][A-Za-z0-9_]*)@+([A-Za-z0-9_.]+)$")
    # A name's version node tells the release that brought it:
    # RIREVOZOVE_1 is 1.0.0, RIREVOZOVE_1.1 is 1.1.0.
    set(name ${CMAKE_MATCH_1})
    set(node ${CMAKE_MATCH_2})
    set(since ${CPACK_PACKAGE_VERSION})
    if(node MATCHES "^RIREVOZOVE_([0-9]+)$")
      set(since "${CMAKE_MATCH_1}.0.0")
    elseif(node MATCHES "^RIREVOZOVE_([0-9]+)\\.([0-9]+)$")
      set(since "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.0")
    endif()
    list(APPEND symbols " ${name}@${node} ${since}")
  endif()
endforeach()
list(SORT symbols)
list(JOIN symbols "\n" symbols)
file(WRITE ${CPACK_RIREVOZOVE_CONTROL_DIR}/symbols
  "rirevozove.so librirevozove #MINVER#\n${symbols}\n")
