# What ctags (Universal Ctags, as Debian ships it) makes of the detail
# layer, header by header:
#   - run with the namespace macros defined as abi.hpp defines them, it
#     finds every name in the ABI namespace (rirevozove::detail::abi_vN),
#     so that no header declares anything outside it;
#   - run as a user runs it, without those definitions, it lists every
#     function and struct that the first run found, and every one that a
#     "/** name() - " or "struct name - " comment documents.
# Prints "SKIP:" and passes where Universal Ctags is not installed.
#   cmake -DCTAGS=<ctags or empty> -DDETAIL_DIR=<include/rirevozove/detail>
#         -P detail_tags.cmake
cmake_minimum_required(VERSION 3.25)

if(CTAGS)
  execute_process(COMMAND ${CTAGS} --version OUTPUT_VARIABLE version RESULT_VARIABLE failed)
endif()
if(NOT CTAGS OR failed OR NOT version MATCHES "Universal Ctags")
  message("SKIP: Universal Ctags is not installed")
  return()
endif()

# The macros that open and close the namespaces, as abi.hpp defines them.
set(abi_header ${DETAIL_DIR}/abi.hpp)
file(STRINGS ${abi_header} defines REGEX "^#define [A-Z_]+ .+$")
set(definitions "")
set(abi_namespace "")
foreach(define IN LISTS defines)
  string(REGEX MATCH "^#define ([A-Z_]+) (.+)$" _ "${define}")
  list(APPEND definitions -D "${CMAKE_MATCH_1}=${CMAKE_MATCH_2}")
  if(CMAKE_MATCH_1 STREQUAL "RIREVOZOVE_ABI_NAMESPACE")
    set(abi_namespace ${CMAKE_MATCH_2})
  endif()
endforeach()
if(NOT abi_namespace MATCHES "^abi_v[0-9]+$")
  message(FATAL_ERROR "abi.hpp defines no RIREVOZOVE_ABI_NAMESPACE abi_vN")
endif()

file(GLOB headers ${DETAIL_DIR}/*.hpp)
list(REMOVE_ITEM headers ${abi_header})
if(NOT headers)
  message(FATAL_ERROR "no headers in ${DETAIL_DIR}")
endif()

# tags_of(<out> <header> <ctags options>...): the header's tags, one
# "name<tab>kind<tab>scope" item each.
function(tags_of out header)
  execute_process(COMMAND ${CTAGS} -x "--_xformat=%N	%K	%Z" --language-force=C++
      ${ARGN} ${header}
    OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "[^\n]+" tags "${listing}")
  set(${out} "${tags}" PARENT_SCOPE)
endfunction()

foreach(header IN LISTS headers)
  get_filename_component(name ${header} NAME)

  # The documented names: "/** name() - ", or "name() - " or
  # "struct name - " on the line after a lone "/**".
  file(STRINGS ${header} lines)
  set(functions "")
  set(structs "")
  set(after_open FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^/\\*\\* ([A-Za-z_][A-Za-z_0-9]*)\\(\\) - ")
      list(APPEND functions ${CMAKE_MATCH_1})
    elseif(after_open AND line MATCHES "^ \\* ([A-Za-z_][A-Za-z_0-9]*)\\(\\) - ")
      list(APPEND functions ${CMAKE_MATCH_1})
    elseif(after_open AND line MATCHES "^ \\* struct ([A-Za-z_][A-Za-z_0-9]*) - ")
      list(APPEND structs ${CMAKE_MATCH_1})
    endif()
    if(line STREQUAL "/**")
      set(after_open TRUE)
    else()
      set(after_open FALSE)
    endif()
  endforeach()

  # Run with abi.hpp's macros: every name is in the ABI namespace, and
  # each function and struct found is one more that a plain run must list.
  tags_of(expanded ${header} --param-CPreProcessor:_expand=1 ${definitions})
  set(named 0)
  foreach(tag IN LISTS expanded)
    string(REPLACE "\t" ";" fields "${tag}")
    list(GET fields 0 tag_name)
    list(GET fields 1 tag_kind)
    list(LENGTH fields count)
    set(scope "")
    if(count GREATER 2)
      list(GET fields 2 scope)
    endif()
    if(tag_kind STREQUAL "macro" OR (tag_kind STREQUAL "namespace" AND
        (scope STREQUAL "" OR scope MATCHES "^rirevozove(::detail)?$")))
      continue()
    endif()
    if(NOT scope MATCHES "^rirevozove::detail::${abi_namespace}(::|$)")
      message(SEND_ERROR "${name}: ${tag_name} (${tag_kind}) is outside rirevozove::detail::${abi_namespace}, in '${scope}'")
    endif()
    if(tag_kind STREQUAL "function")
      list(APPEND functions ${tag_name})
      math(EXPR named "${named} + 1")
    elseif(tag_kind MATCHES "^(struct|class)$")
      list(APPEND structs ${tag_name})
    endif()
  endforeach()
  if(named EQUAL 0)
    message(SEND_ERROR "ctags finds no function in ${name} with abi.hpp's macros")
  endif()
  list(REMOVE_DUPLICATES functions)
  list(REMOVE_DUPLICATES structs)

  # Run as a user runs it: every one of those is listed.
  tags_of(plain ${header})
  foreach(function IN LISTS functions)
    if(NOT plain MATCHES "(^|;)${function}\t(function|prototype)\t")
      message(SEND_ERROR "ctags lists no function ${function} in ${name}")
    endif()
  endforeach()
  foreach(struct IN LISTS structs)
    if(NOT plain MATCHES "(^|;)${struct}\t(struct|class)\t")
      message(SEND_ERROR "ctags lists no struct ${struct} in ${name}")
    endif()
  endforeach()

endforeach()
