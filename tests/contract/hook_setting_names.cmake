# RIREVOZOVE_CHECK_HOOKS changes what a hook and a table are, so it is in
# their names. Two files of one program that share a record type, one
# built with NDEBUG and one without: a function of the one that takes the
# table, called from the other, is an undefined reference naming the
# setting, where with one setting the same files link. With GCC's link-time
# optimisation, -Werror=odr also stops a record type that embeds a hook and
# is defined under both settings (the caller's own type keeps its name).
#   cmake -DCXX=... -DCXX_ID=GNU|Clang -DINCLUDE_DIR=... -DLIBRARY=...
#         -DSCRATCH=... -P hook_setting_names.cmake
cmake_minimum_required(VERSION 3.25)
# The messages matched are the C locale's.
set(ENV{LC_ALL} C)
file(MAKE_DIRECTORY ${SCRATCH})
file(WRITE ${SCRATCH}/flow.hpp "#include <rirevozove.hpp>
struct flow {
	int id;
	rirevozove::hook<2> by_key;
};
using flow_table = rirevozove::table<flow, &flow::by_key>;
bool add(flow_table &table, flow &f);
int id_of(const flow &f);
")
file(WRITE ${SCRATCH}/define.cpp "#include \"flow.hpp\"
bool add(flow_table &table, flow &f) { return table.insert(f); }
int id_of(const flow &f) { return f.id; }
")
file(WRITE ${SCRATCH}/call_add.cpp "#include \"flow.hpp\"
int main()
{
	flow_table table = flow_table::create(7);
	flow f{};
	f.by_key.key = {1, 2};
	const bool added = add(table, f);
	table.erase(f);
	return added ? 0 : 1;
}
")
file(WRITE ${SCRATCH}/call_id_of.cpp "#include \"flow.hpp\"
int main()
{
	flow f{};
	f.id = 3;
	return id_of(f) == 3 ? 0 : 1;
}
")

# link(<name> <main> <define's flags> <main's flags> <extra flags> <out>):
# the status and messages of compiling and linking the two files.
function(link name main define_flags main_flags extra out)
  set(all)
  foreach(part define ${main})
    if(part STREQUAL "define")
      set(flags ${define_flags})
    else()
      set(flags ${main_flags})
    endif()
    execute_process(COMMAND ${CXX} -std=c++20 -c ${flags} ${extra} -I${INCLUDE_DIR}
        ${SCRATCH}/${part}.cpp -o ${SCRATCH}/${name}_${part}.o
      RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_VARIABLE text)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${part}.cpp (${flags} ${extra}) did not compile:\n${err}${text}")
    endif()
  endforeach()
  execute_process(COMMAND ${CXX} ${extra} ${SCRATCH}/${name}_define.o
      ${SCRATCH}/${name}_${main}.o ${LIBRARY} -o ${SCRATCH}/${name}
    RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_VARIABLE text)
  set(${out} "${status}: ${err}${text}" PARENT_SCOPE)
endfunction()

set(checked -UNDEBUG)
set(unchecked -DNDEBUG)

# One setting, either one: the files link.
link(checked_alike call_add "${checked}" "${checked}" "" got)
if(NOT got STREQUAL "0: ")
  message(FATAL_ERROR "two files with the hook checks on did not link:\n${got}")
endif()
link(unchecked_alike call_add "${unchecked}" "${unchecked}" "" got)
if(NOT got STREQUAL "0: ")
  message(FATAL_ERROR "two files with the hook checks off did not link:\n${got}")
endif()

# Two settings, either way round: the table of each is its own type, so
# the undefined reference names the caller's setting.
foreach(case "mixed|checked|unchecked|hooks_unchecked"
             "mixed_the_other_way|unchecked|checked|hooks_checked")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 define_setting)
  list(GET case 2 main_setting)
  list(GET case 3 namespace)
  link(${name} call_add "${${define_setting}}" "${${main_setting}}" "" got)
  if(got MATCHES "^0: " OR NOT got MATCHES
      "undefined reference to `add\\(rirevozove::abi_v2::${namespace}::table<flow")
    message(FATAL_ERROR "a table of either setting passed to the other (${name}) did not fail "
      "to link with an undefined reference naming the setting:\n${got}")
  endif()
endforeach()
message(STATUS "a table passed between files of the two settings: an undefined reference")

# The record type alone shared: with GCC's link-time optimisation, -Wodr
# sees its two definitions, since its hook member's types differ by name.
if(CXX_ID STREQUAL "GNU")
  set(lto -flto -Werror=odr)
  link(record_alike call_id_of "${checked}" "${checked}" "${lto}" got)
  if(NOT got STREQUAL "0: ")
    message(FATAL_ERROR "two files with one setting did not link with ${lto}:\n${got}")
  endif()
  link(record_mixed call_id_of "${checked}" "${unchecked}" "${lto}" got)
  if(got MATCHES "^0: " OR NOT got MATCHES "type 'struct flow' violates the C\\+\\+ One Definition Rule")
    message(FATAL_ERROR "a record type with a hook, defined under both settings, "
      "did not fail ${lto}:\n${got}")
  endif()
  message(STATUS "a record type defined under both settings: ${lto} stops it")
endif()
