# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Install step of the component relink (relink.cmake): writes
# GETGROUPS_RELINK_OUT, a shell script that runs the endpoint's link line,
# as GETGROUPS_RELINK_QUERY prints it, in its own folder: the object files
# and the archives GETGROUPS_RELINK_ARCHIVES names by their names there
# (any other archive where the build found it), the output
# GETGROUPS_RELINK_OUTPUT, and no link map (a build folder's file).
cmake_policy(VERSION 3.20) # install scripts start with none set
execute_process(COMMAND ${GETGROUPS_RELINK_QUERY} OUTPUT_VARIABLE lines
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the endpoint's link line: ${GETGROUPS_RELINK_QUERY} failed")
endif()
string(REGEX REPLACE "\n$" "" lines "${lines}")
string(REGEX REPLACE "^.*\n" "" line "${lines}")
# Ninja's rule wraps it in ": && ... && :" for the pre- and post-link steps.
string(REGEX REPLACE "^: && " "" line "${line}")
string(REGEX REPLACE " && :$" "" line "${line}")
separate_arguments(words UNIX_COMMAND "${line}")
set(out "")
set(skip OFF)
set(output_next OFF)
foreach(word IN LISTS words)
  if(output_next)
    list(APPEND out "${GETGROUPS_RELINK_OUTPUT}")
    set(output_next OFF)
  elseif(word STREQUAL "-o")
    list(APPEND out "-o")
    set(output_next ON)
  elseif(word MATCHES "^-Map=" OR word MATCHES "^-Wl,-Map=")
    # -Xlinker -Map=FILE: the -Xlinker before it goes too.
    list(POP_BACK out last)
    if(NOT last STREQUAL "-Xlinker")
      list(APPEND out "${last}")
    endif()
  elseif(word MATCHES "\\.(o|a)$" AND NOT word MATCHES "^-")
    get_filename_component(name "${word}" NAME)
    if(word MATCHES "\\.o$" OR name IN_LIST GETGROUPS_RELINK_ARCHIVES)
      list(APPEND out "${name}")
    else()
      list(APPEND out "${word}")
    endif()
  else()
    list(APPEND out "${word}")
  endif()
endforeach()
list(JOIN out " " out)
file(WRITE "${GETGROUPS_RELINK_OUT}" "#!/bin/sh
# The link of getgroups.cgi, as its build ran it, from the files beside
# this script. To relink with another build of a library, change its -L
# folder or give its archive in place of the -l option; the compiler and
# sysroot named are the build's.
set -eu
cd \"$(dirname \"$0\")\"
${out}
")
message(STATUS "Installing: ${GETGROUPS_RELINK_OUT}")
