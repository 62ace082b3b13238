# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# getgroups_paths_outside(OUT ROOTS PATH...): into OUT, each PATH that is
# in none of the folders of the list ROOTS (a root itself is in it).
# Roots and paths are compared as written: normalize them first where a
# tool may spell one folder two ways.
include_guard(GLOBAL)
function(getgroups_paths_outside out roots)
  set(outside "")
  foreach(path IN LISTS ARGN)
    set(inside FALSE)
    foreach(root IN LISTS roots)
      string(FIND "${path}/" "${root}/" at)
      if(at EQUAL 0)
        set(inside TRUE)
        break()
      endif()
    endforeach()
    if(NOT inside)
      list(APPEND outside "${path}")
    endif()
  endforeach()
  set(${out} "${outside}" PARENT_SCOPE)
endfunction()
