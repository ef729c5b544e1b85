# The manual pages: the generator on fixture headers of every comment
# shape (MODE=fixture), or the pages built (MODE=header): one for every
# kernel-doc comment of the C headers, rirevozove.h and rirevozove/inline.h,
# the macros, the registry and the inline functions among them, each
# rendered by man without a warning; and the pages written by hand,
# rendered alike, the overview naming every page of the headers and the
# C++ page every name that rirevozove.hpp documents.
#   cmake -DMODE=fixture -DGENERATOR=... -DHEADER=<dir of fixture.h> -DSCRATCH=...
#         -P manpages.cmake
#   cmake -DMODE=header -DHEADER=<include dir> -DPAGES=<man3 dir> -DCXX_HEADER=...
#         -DWRITTEN_PAGES=<page;...> -DVERSION=<version shown> -DMAN=... -P manpages.cmake
cmake_minimum_required(VERSION 3.25)

# render(<page> <out-var> [<width>]): the page as man shows it, plain text,
# 200 columns wide unless told. Any warning of man or groff fails.
function(render page out)
  set(width 200)
  if(ARGC GREATER 2)
    set(width ${ARGV2})
  endif()
  set(ENV{MANWIDTH} ${width})
  set(ENV{MAN_KEEP_FORMATTING} "")
  execute_process(COMMAND ${MAN} --warnings -l ${page} OUTPUT_VARIABLE text ERROR_VARIABLE err
    COMMAND_ERROR_IS_FATAL ANY)
  if(NOT err STREQUAL "")
    message(FATAL_ERROR "man -l ${page} complained:\n${err}")
  endif()
  string(ASCII 8 backspace)
  string(REGEX REPLACE ".${backspace}" "" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(expect text pattern)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "expected to match [${pattern}]:\n${text}")
  endif()
endfunction()

function(expect_not text pattern)
  if(text MATCHES "${pattern}")
    message(FATAL_ERROR "expected not to match [${pattern}]:\n${text}")
  endif()
endfunction()

# expect_indent(<text> <first> <second> <columns>): the line that starts
# with <second> is indented <columns> more than the one before it, which
# starts with <first> (both regular expressions).
function(expect_indent text first second columns)
  if(NOT text MATCHES "\n( +)${first}[^\n]*\n( +)${second}")
    message(FATAL_ERROR "no line [${first}] followed by [${second}]:\n${text}")
  endif()
  string(LENGTH "${CMAKE_MATCH_1}" a)
  string(LENGTH "${CMAKE_MATCH_2}" b)
  math(EXPR got "${b} - ${a}")
  if(NOT got EQUAL columns)
    message(FATAL_ERROR "[${second}] is indented ${got} columns past [${first}], not ${columns}:\n${text}")
  endif()
endfunction()

if(MODE STREQUAL "fixture")
  file(REMOVE_RECURSE ${SCRATCH})
  # A page left from a name the header no longer has is removed.
  file(WRITE ${SCRATCH}/gone.3 "stale")
  execute_process(COMMAND ${CMAKE_COMMAND} "-DHEADER=${HEADER}/fixture.h,${HEADER}/fixture/inline.h"
      -DINCLUDE_DIR=${HEADER} -DOUT_DIR=${SCRATCH}
      -DVERSION=9.8.7 "-DSEE_ALSO=overview(7)" -P ${GENERATOR} COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB pages RELATIVE ${SCRATCH} ${SCRATCH}/*)
  list(SORT pages)
  set(expected_pages FIXTURE_FOR_EACH.3 FIXTURE_LIMIT.3 FIXTURE_PAIR_INIT.3
    fixture_count.3 fixture_pair.3 fixture_sum.3 fixture_twice.3)
  if(NOT pages STREQUAL "${expected_pages}")
    message(FATAL_ERROR "pages written: ${pages}")
  endif()
  render(${SCRATCH}/fixture_pair.3 text)
  expect("${text}" "NAME\n +fixture_pair - two words; the brackets \\[0\\] survive\n")
  expect("${text}" "struct fixture_pair {\n +unsigned left;\n +unsigned right;\n +};")
  expect("${text}" "MEMBERS\n +left +the first word\n")
  expect("${text}" "right +the second word, with a description that goes on to a second line")
  render(${SCRATCH}/FIXTURE_FOR_EACH.3 text)
  expect("${text}" "#define FIXTURE_FOR_EACH\\(pair, array\\)\n")
  expect_indent("${text}" "FIXTURE_FOR_EACH\\(p, pairs\\)" "total \\+= p->left;" 4)
  expect("${text}" "SEE ALSO\n +fixture_sum\\(3\\), overview\\(7\\)\n")
  # A title that goes on to a second line is the summary, all of it.
  render(${SCRATCH}/FIXTURE_PAIR_INIT.3 text)
  expect("${text}" "NAME\n +FIXTURE_PAIR_INIT +- a pair of two words, for an initialiser, whose title goes on to a second line\n")
  expect_not("${text}" "DESCRIPTION")
  # Exported data: its declaration, without the export attribute.
  render(${SCRATCH}/fixture_count.3 text)
  expect("${text}" "NAME\n +fixture_count - pairs summed so far; read it, never write it\n")
  expect("${text}" "SYNOPSIS\n +#include <fixture.h>\n\n +extern int fixture_count;\n")
  render(${SCRATCH}/FIXTURE_LIMIT.3 text)
  expect("${text}" "FIXTURE_LIMIT - the most pairs a call takes")
  expect("${text}" "SYNOPSIS\n +#include <fixture.h>\n\n +#define FIXTURE_LIMIT 8\n")
  render(${SCRATCH}/fixture_sum.3 text)
  expect("${text}" "unsigned fixture_sum\\(const struct fixture_pair \\*pairs,\n")
  expect_indent("${text}" "unsigned fixture_sum" "int count\\);" 21)
  expect("${text}" "\n +\\.leading dot and a \\\\backslash stay text\\.\n")
  expect("${text}" "RETURN VALUE\n +the sum, or 0 for NULL pairs\\.")
  # A record the page names by "struct name" is referred to.
  expect("${text}" "SEE ALSO\n +fixture_pair\\(3\\), overview\\(7\\)\n")
  # Lists: each item a paragraph of its own under its bullet or number,
  # its continued lines joined to it and, on a narrow page, lined up
  # under its text; a line that begins "Word:" opens no section, and a
  # dash inside a paragraph stays text.
  set(bullet "[^ a-z\n]+")
  expect("${text}" "\n +Not checked, and what follows:\n\n +${bullet} +pairs holds count pairs\\. A shorter array is read past its end\\.\n\n +${bullet} +count is not negative\\.\n")
  expect("${text}" "\n +Steps, in order:\n\n +1\\. +the left words are added;\n\n +2\\) +then the right ones\\.\n")
  expect("${text}" "\n +Only words: a line that begins with a word and a colon is a paragraph, and so is one of a paragraph that goes on - with a dash\\.\n")
  expect_not("${text}" "ONLY WORDS")
  render(${SCRATCH}/fixture_sum.3 narrow 40)
  expect_indent("${narrow}" "${bullet} pairs holds" "[a-z]" 2)
  # A function the second header defines: included by its path, its head
  # as the synopsis, the inline attribute shown as what it stands for.
  render(${SCRATCH}/fixture_twice.3 text)
  expect("${text}" "SYNOPSIS\n +#include <fixture/inline.h>\n\n +static inline unsigned fixture_twice\\(const struct fixture_pair \\*pair,\n")
  expect_indent("${text}" "static inline unsigned fixture_twice" "int unused\\);" 37)
  expect_not("${text}" "return 2")
  expect("${text}" "RETURN VALUE\n +twice pair's left word\\.")
  expect("${text}" "SEE ALSO\n +fixture_pair\\(3\\), fixture_sum\\(3\\), overview\\(7\\)\n")
  message(STATUS "the generator wrote the fixture's pages as expected")
  return()
endif()

# Every "/**" comment that names a call, macro or record has its page.
file(READ ${HEADER}/rirevozove.h header)
file(READ ${HEADER}/rirevozove/inline.h inline_header)
string(REGEX MATCHALL "/\\*\\*(\n \\*)? (struct )?[A-Za-z_][A-Za-z0-9_]*(\\(\\))? - [^\n]*"
  titles "${header}${inline_header}")
set(missing "")
set(summary_of_find "")
foreach(title IN LISTS titles)
  string(REGEX REPLACE "^/\\*\\*(\n \\*)? (struct )?([A-Za-z_][A-Za-z0-9_]*).*" "\\3" name "${title}")
  if(NOT EXISTS ${PAGES}/${name}.3.gz AND NOT EXISTS ${PAGES}/${name}.3)
    list(APPEND missing ${name})
  endif()
  if(name STREQUAL "zelvarke_find")
    string(REGEX REPLACE ".* - " "" summary_of_find "${title}")
  endif()
endforeach()
list(LENGTH titles n)
if(n LESS 24 OR missing)
  message(FATAL_ERROR "${n} documented names; without a page: ${missing}")
endif()
# The macros and the registry, whose comments once opened with "/*".
foreach(name ZELVARKE_FOR_EACH_SAFE ZELVARKE_ENTRY_DATA ZELVARKE_ENTRY_KEY zelvark_first_table)
  if(NOT EXISTS ${PAGES}/${name}.3.gz AND NOT EXISTS ${PAGES}/${name}.3)
    message(FATAL_ERROR "no page for ${name}: its comment must open with /** and a title")
  endif()
endforeach()

# Every page renders, with its name and the overview.
file(GLOB pages ${PAGES}/*.3 ${PAGES}/*.3.gz)
set(names "")
foreach(page IN LISTS pages)
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE "\\.3(\\.gz)?$" "" name "${name}")
  list(APPEND names ${name})
  render(${page} text)
  expect("${text}" "NAME\n +${name} - [^\n]+\n")
  expect("${text}" "SEE ALSO\n[^\n]*rirevozove\\(7\\)\n")
endforeach()
# Every page's footer names the version the build shows.
string(REGEX REPLACE "([.+])" "\\\\\\1" version_pattern "${VERSION}")
render(${PAGES}/zelvarke_find.3.gz text)
expect("${text}" "NAME\n +zelvarke_find - ${summary_of_find}\n")
expect("${text}" "\nrirevozove ${version_pattern} ")
expect("${text}" "SYNOPSIS\n +#include <rirevozove.h>\n")
render(${PAGES}/ZELVARKE_FOR_EACH_SAFE.3.gz text)
expect("${text}" "SYNOPSIS\n +#include <rirevozove.h>\n\n +#define ZELVARKE_FOR_EACH_SAFE\\(table, entry, next, context\\)\n")
render(${PAGES}/zelvark_first_table.3.gz text)
expect("${text}" "SYNOPSIS\n +#include <rirevozove.h>\n\n +extern zelvarke_table \\*zelvark_first_table;\n")
render(${PAGES}/zelvarke_get_stats.3.gz text)
expect("${text}" "SEE ALSO\n +zelvarke_stats\\(3\\)[^\n]*rirevozove\\(7\\)\n")
# The inline lookups' pages: their header, and the head of each function.
render(${PAGES}/zelvarke_lookup_find.3.gz text)
expect("${text}" "SYNOPSIS\n +#include <rirevozove/inline.h>\n\n +static inline zelvarke_entry \\*zelvarke_lookup_find\\(const zelvarke_lookup \\*lookup,\n")
expect("${text}" "SEE ALSO\n[^\n]*zelvarke_find\\(3\\)")
render(${PAGES}/zelvarke_lookup.3.gz text)
expect("${text}" "SYNOPSIS\n +#include <rirevozove/inline.h>\n\n +typedef struct zelvarke_lookup {\n")
render(${PAGES}/zelvarke_insert.3.gz text)
expect("${text}" "\n +The caller keeps \\(rirevozove\\(7\\), Ownership, says what a broken rule does\\):\n\n +[^ a-z\n]+ +entry is linked into no other table;")

# The pages written by hand render, with their version filled in.
set(overview "")
set(cxx_page "")
foreach(page IN LISTS WRITTEN_PAGES)
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE "\\.[0-9](\\.gz)?$" "" name "${name}")
  render(${page} text)
  expect("${text}" "NAME\n +${name} - [^\n]+\n")
  expect_not("${text}" "@[A-Z_]+@")
  expect("${text}" "\nrirevozove ${version_pattern} ")
  if(page MATCHES "/rirevozove\\.7(\\.gz)?$")
    set(overview "${text}")
  elseif(page MATCHES "/rirevozove-cxx\\.3(\\.gz)?$")
    set(cxx_page "${text}")
  endif()
endforeach()
if(overview STREQUAL "" OR cxx_page STREQUAL "")
  message(FATAL_ERROR "rirevozove(7) or rirevozove-cxx(3) is not among the pages written: ${WRITTEN_PAGES}")
endif()
# The overview refers to every page of the header.
foreach(name IN LISTS names)
  expect("${overview}" "[^A-Za-z0-9_]${name}\\(3\\)")
endforeach()
# The C++ page names everything rirevozove.hpp documents.
file(READ ${CXX_HEADER} cxx_header)
string(REGEX MATCHALL "/\\*\\*(\n[ \t]*\\*)?[ \t]*((struct|class) )?[A-Za-z_][A-Za-z0-9_]*(\\(\\))? - "
  cxx_titles "${cxx_header}")
if(NOT cxx_titles)
  message(FATAL_ERROR "${CXX_HEADER} documents nothing")
endif()
foreach(title IN LISTS cxx_titles)
  string(REGEX REPLACE "^/\\*\\*(\n[ \t]*\\*)?[ \t]*((struct|class) )?([A-Za-z_][A-Za-z0-9_]*).*" "\\4"
    name "${title}")
  expect("${cxx_page}" "[^A-Za-z0-9_]${name}[^A-Za-z0-9_]")
endforeach()
list(LENGTH pages n_pages)
list(LENGTH WRITTEN_PAGES n_written)
message(STATUS "${n_pages} pages of the C headers and ${n_written} written by hand render")
