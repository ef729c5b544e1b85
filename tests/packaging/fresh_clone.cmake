# fresh_clone(<repository> <directory>): what a user's clone of the
# repository holds, in <directory>: the history of its HEAD and nothing
# else, no tag and no other branch. Stops the calling script with status 0
# and a line saying so when the repository is a shallow clone, which lacks
# the history.
function(fresh_clone repository directory)
  execute_process(COMMAND git -C ${repository} rev-parse --is-shallow-repository
    OUTPUT_VARIABLE shallow OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  if(shallow STREQUAL "true")
    message(STATUS "SKIPPED: ${repository} is a shallow clone, without the release commits")
    cmake_language(EXIT 0)
  endif()
  file(REMOVE_RECURSE ${directory})
  execute_process(COMMAND git init -q ${directory} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND git -C ${directory} fetch -q --no-tags ${repository} HEAD
    COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND git -C ${directory} checkout -q FETCH_HEAD COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND git -C ${directory} tag -l OUTPUT_VARIABLE tags COMMAND_ERROR_IS_FATAL ANY)
  if(NOT tags STREQUAL "")
    message(FATAL_ERROR "the fresh clone has tags:\n${tags}")
  endif()
endfunction()

# changelog_releases(<CHANGELOG.md> <out-var>): "version|commit" for each
# release section, newest first; the commit is empty where none is named.
function(changelog_releases changelog out)
  file(STRINGS ${changelog} lines REGEX "^(## |Commit `)")
  set(releases "")
  set(version "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^## ")
      if(version)
        list(APPEND releases "${version}|${commit}")
      endif()
      set(version "")
      set(commit "")
      if(line MATCHES "^## ([0-9]+\\.[0-9]+\\.[0-9]+) ")
        set(version ${CMAKE_MATCH_1})
      endif()
    elseif(version AND NOT commit AND line MATCHES "^Commit `([0-9a-f]+)`\\.$")
      set(commit ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(version)
    list(APPEND releases "${version}|${commit}")
  endif()
  set(${out} "${releases}" PARENT_SCOPE)
endfunction()

# readme_pin(<README.md> <out-block> <out-commit> <out-release>): the
# README's FetchContent example, what its GIT_TAG pins and the release its
# comment names ("# release <version>", empty without one).
function(readme_pin readme block commit release)
  file(READ ${readme} text)
  if(NOT text MATCHES "```cmake\n(include\\(FetchContent\\)\n[^`]*)```")
    message(FATAL_ERROR "README.md has no cmake block that starts with include(FetchContent)")
  endif()
  set(found "${CMAKE_MATCH_1}")
  if(NOT found MATCHES "GIT_TAG ([^ )\n]+)\\)([ ]+# release ([0-9.]+))?[^\n]*\n")
    message(FATAL_ERROR "README.md's FetchContent example has no GIT_TAG:\n${found}")
  endif()
  set(${block} "${found}" PARENT_SCOPE)
  set(${commit} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  set(${release} "${CMAKE_MATCH_3}" PARENT_SCOPE)
endfunction()
