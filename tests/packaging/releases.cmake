# Every release is found from the repository's history alone, as a fresh
# clone has it (no tags): CHANGELOG.md names each release's commit,
# tools/release-tags makes the annotated tags v<version> on them (and
# refuses a changelog that names a wrong commit), and the README's
# FetchContent example pins the newest release's commit. This tree's
# CHANGELOG.md, README.md and script are checked against the clone's
# history.
#   cmake -DLIBRARY_SOURCE=... -DSCRATCH=... -P releases.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/fresh_clone.cmake)

set(clone ${SCRATCH}/clone)
fresh_clone(${LIBRARY_SOURCE} ${clone})

changelog_releases(${LIBRARY_SOURCE}/CHANGELOG.md releases)
if(NOT releases)
  message(FATAL_ERROR "CHANGELOG.md lists no release")
endif()

# release_tags(<changelog text> <status variable> <output variable>): the
# script run in the clone beside the given CHANGELOG.md.
function(release_tags changelog status out)
  file(WRITE ${clone}/CHANGELOG.md "${changelog}")
  file(COPY ${LIBRARY_SOURCE}/tools/release-tags DESTINATION ${clone}/tools)
  execute_process(COMMAND ${clone}/tools/release-tags ${ARGN}
    RESULT_VARIABLE got OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  set(${status} ${got} PARENT_SCOPE)
  set(${out} "${stdout}${stderr}" PARENT_SCOPE)
endfunction()

file(READ ${LIBRARY_SOURCE}/CHANGELOG.md changelog)

# A changelog that names a wrong commit is refused, and no tag is made.
list(GET releases 0 newest)
list(GET releases -1 oldest)
string(REPLACE "|" ";" newest "${newest}")
string(REPLACE "|" ";" oldest "${oldest}")
list(GET newest 1 newest_commit)
list(GET oldest 1 oldest_commit)
string(REPLACE "Commit `${newest_commit}`." "Commit `${oldest_commit}`." another_release "${changelog}")
string(REPLACE "Commit `${newest_commit}`." "Commit `0123456789abcdef0123456789abcdef01234567`."
  unknown "${changelog}")
string(REPLACE "Commit `${newest_commit}`." "" unnamed "${changelog}")
foreach(case "another_release|builds version" "unknown|is not in this clone"
              "unnamed|names no commit")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 message)
  release_tags("${${name}}" status out)
  if(status EQUAL 0 OR NOT out MATCHES "${message}")
    message(FATAL_ERROR "a changelog whose newest release is ${name} went through "
      "(status ${status}, expected a message with \"${message}\"):\n${out}")
  endif()
  execute_process(COMMAND git -C ${clone} tag -l OUTPUT_VARIABLE tags COMMAND_ERROR_IS_FATAL ANY)
  list(LENGTH releases count)
  string(REGEX MATCHALL "[^\n]+" tags "${tags}")
  list(LENGTH tags made)
  math(EXPR expected "${count} - 1")
  if(NOT made EQUAL expected)
    message(FATAL_ERROR "with the newest release ${name}, the tags made are: ${tags}")
  endif()
  if(tags)
    execute_process(COMMAND git -C ${clone} tag -d ${tags} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()

# This tree's changelog: every release tagged, twice over with no change.
release_tags("${changelog}" status out --check)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tools/release-tags --check refuses CHANGELOG.md:\n${out}")
endif()
foreach(round 1 2)
  release_tags("${changelog}" status out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "tools/release-tags failed:\n${out}")
  endif()
endforeach()
foreach(release IN LISTS releases)
  string(REPLACE "|" ";" release "${release}")
  list(GET release 0 version)
  list(GET release 1 commit)
  execute_process(COMMAND git -C ${clone} cat-file -t v${version}
    OUTPUT_VARIABLE type OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND git -C ${clone} rev-parse v${version}^{commit}
    OUTPUT_VARIABLE tagged OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND git -C ${clone} show ${commit}:CMakeLists.txt
    OUTPUT_VARIABLE lists COMMAND_ERROR_IS_FATAL ANY)
  if(NOT type STREQUAL "tag" OR NOT tagged STREQUAL commit
     OR NOT lists MATCHES "project\\(rirevozove VERSION ${version} ")
    message(FATAL_ERROR "v${version} is a ${type} on ${tagged}, not an annotated tag on "
      "${commit}, the commit of version ${version}")
  endif()
endforeach()

# The README pins the newest release's commit, which the clone has.
readme_pin(${LIBRARY_SOURCE}/README.md block pinned pinned_release)
list(GET newest 0 newest_version)
if(NOT pinned STREQUAL newest_commit OR NOT pinned_release STREQUAL newest_version)
  message(FATAL_ERROR "README.md pins ${pinned} as release ${pinned_release}; "
    "CHANGELOG.md's newest release is ${newest_version}, commit ${newest_commit}")
endif()
message(STATUS "${releases}: tagged in a fresh clone; the README pins ${newest_version}")
