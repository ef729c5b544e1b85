# Run at install time (install(CODE) in cmake/modules/install.cmake): writes
# the pkg-config file for the prefix the tree is installed to, the one
# `cmake --install --prefix` or cpack gives (a DESTDIR is a staging area and
# is left out), and installs it as install(FILES) would. Its directories are
# whole, clean paths, so that `pkg-config --variable=libdir` can go straight
# into a run path.
#   In: PC_TEMPLATE, PC_STAGE_DIR (a directory of the build tree),
#       PC_VERSION (the version shown), PC_INCLUDEDIR, PC_LIBDIR, PC_DATADIR (as GNUInstallDirs
#       gives them, relative to the prefix or absolute), and
#       CMAKE_INSTALL_PREFIX.

# The install script has cut the prefix's trailing slash, so the root is
# empty here. A relative prefix is taken from the working directory, as the
# install takes it.
set(pc_prefix "${CMAKE_INSTALL_PREFIX}")
if(pc_prefix STREQUAL "")
  set(pc_prefix "/")
endif()
cmake_path(ABSOLUTE_PATH pc_prefix NORMALIZE)
string(REGEX REPLACE "(.)/$" "\\1" pc_prefix "${pc_prefix}")

# dir as the .pc file names it: ${prefix}/... below the prefix, otherwise
# the absolute path.
function(pc_directory dir out)
  cmake_path(ABSOLUTE_PATH dir BASE_DIRECTORY "${pc_prefix}" NORMALIZE OUTPUT_VARIABLE full)
  string(REGEX REPLACE "(.)/$" "\\1" full "${full}")
  cmake_path(IS_PREFIX pc_prefix "${full}" below_prefix)
  if(below_prefix AND NOT pc_prefix STREQUAL "/" AND NOT full STREQUAL pc_prefix)
    cmake_path(RELATIVE_PATH full BASE_DIRECTORY "${pc_prefix}" OUTPUT_VARIABLE below)
    set(full "\${prefix}/${below}")
  endif()
  set(${out} "${full}" PARENT_SCOPE)
endfunction()

pc_directory("${PC_INCLUDEDIR}" RIREVOZOVE_PC_INCLUDEDIR)
pc_directory("${PC_LIBDIR}" RIREVOZOVE_PC_LIBDIR)
pc_directory("${PC_DATADIR}" RIREVOZOVE_PC_DATADIR)
set(RIREVOZOVE_PC_PREFIX "${pc_prefix}")
set(RIREVOZOVE_VERSION_STRING "${PC_VERSION}")

# Installs to different prefixes from one build tree may run at once (the
# test suite's do): each writes its own copy.
string(MD5 destination_key "$ENV{DESTDIR}|${pc_prefix}")
set(staged ${PC_STAGE_DIR}/${destination_key}/rirevozove.pc)
configure_file(${PC_TEMPLATE} ${staged} @ONLY)

set(destination "${PC_LIBDIR}/pkgconfig")
if(NOT IS_ABSOLUTE "${destination}")
  set(destination "${pc_prefix}/${destination}")
endif()
file(INSTALL DESTINATION "${destination}" TYPE FILE FILES ${staged})
