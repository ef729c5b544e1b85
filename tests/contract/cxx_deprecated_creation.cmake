# A table made with a constructor, which reads as a local object, warns and
# names the factory, as does a created table dropped at once; the factories
# compile quietly.
#   cmake -DCXX=... -DINCLUDE_DIR=... -DSCRATCH=... -P cxx_deprecated_creation.cmake
cmake_minimum_required(VERSION 3.25)
file(MAKE_DIRECTORY ${SCRATCH})
set(prologue "#include <rirevozove.hpp>
struct r { rirevozove::hook<1> h; };
using t = rirevozove::table<r, &r::h>;
")

# compile(<name> <body> <out-var>): status and messages of compiling body.
function(compile name body out)
  file(WRITE ${SCRATCH}/${name}.cpp "${prologue}int main() { ${body} }\n")
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -I${INCLUDE_DIR} ${SCRATCH}/${name}.cpp
    RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_VARIABLE text)
  set(${out} "${status}: ${err}${text}" PARENT_SCOPE)
endfunction()

# Both constructors and a dropped table, in one file: each warns.
compile(misuse "t plain(31);
  t keyed(31, rirevozove::keyed{7});
  t::create(31);
  return plain.valid() && keyed.valid() ? 0 : 1;" got)
foreach(expected "call table::create\\(\\)" "call table::create_keyed\\(\\)"
    "keep its handle")
  if(NOT got MATCHES "${expected}")
    message(FATAL_ERROR "no warning matching [${expected}]:\n${got}")
  endif()
endforeach()
compile(factories "t plain = t::create(31);
  const t keyed = t::create_keyed(31, 7);
  t handle(plain.c_table());
  return plain.valid() && keyed.valid() && handle.valid() ? 0 : 1;" got)
if(NOT got STREQUAL "0: ")
  message(FATAL_ERROR "the factories did not compile quietly:\n${got}")
endif()
message(STATUS "the creating constructors warn, the factories do not")
