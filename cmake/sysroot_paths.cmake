# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# A cross build through a sysroot must compile and link against the
# sysroot's GLib and jansson. An SDK's toolchain file used without the SDK's
# environment (PKG_CONFIG_SYSROOT_DIR, PKG_CONFIG_LIBDIR) lets pkg-config
# read the build machine's own .pc files: the build machine's headers for
# another machine, with no warning from any tool. Refused here, naming the
# paths. The sysroots are CMAKE_SYSROOT and CMAKE_FIND_ROOT_PATH (where
# SDKs whose toolchain files set no CMAKE_SYSROOT give theirs); a cross
# build with neither (Debian's multiarch one) has no sysroot to hold to.
# Include folders that don't exist are refused too, naming a pkg-config
# environment that is only half set.
include(${CMAKE_CURRENT_LIST_DIR}/paths_outside.cmake)
if(CMAKE_CROSSCOMPILING)
  set(sysroots ${CMAKE_SYSROOT} ${CMAKE_FIND_ROOT_PATH})
  list(TRANSFORM sysroots REPLACE "/+$" "")
  list(REMOVE_ITEM sysroots "")
  list(REMOVE_DUPLICATES sysroots)
  if(sysroots)
    set(paths "")
    foreach(module GLIB JANSSON)
      list(APPEND paths ${${module}_INCLUDE_DIRS} ${${module}_LIBRARY_DIRS}
        ${${module}_LINK_LIBRARIES} ${${module}_STATIC_LIBRARY_DIRS})
      foreach(flag IN LISTS ${module}_CFLAGS_OTHER ${module}_LDFLAGS_OTHER)
        if(flag MATCHES "^-(I|L|isystem)(/.*)")
          list(APPEND paths "${CMAKE_MATCH_2}")
        endif()
      endforeach()
    endforeach()
    getgroups_paths_outside(outside "${sysroots}" ${paths})
    if(outside)
      list(REMOVE_DUPLICATES outside)
      list(JOIN outside "\n  " outside)
      list(JOIN sysroots " " sysroots)
      message(FATAL_ERROR
        "Cross-compiling through the sysroot ${sysroots}, but pkg-config "
        "gave GLib or jansson paths outside it:\n  ${outside}\n"
        "These are the build machine's own files. Set up the SDK's "
        "environment first (its environment script sets "
        "PKG_CONFIG_SYSROOT_DIR and PKG_CONFIG_LIBDIR to the sysroot), or "
        "use cmake/aarch64-sysroot.cmake, which sets both.")
    endif()

    # Half an SDK environment: PKG_CONFIG_SYSROOT_DIR alone puts the
    # sysroot in front of the paths of the build machine's own .pc files,
    # which then pass the test above and name folders the sysroot lacks
    # (the build machine's multiarch glibconfig.h folder): the compile would
    # fail on glibconfig.h. Folders that don't exist are refused here.
    set(absent "")
    foreach(path IN LISTS GLIB_INCLUDE_DIRS JANSSON_INCLUDE_DIRS)
      if(NOT IS_DIRECTORY "${path}")
        list(APPEND absent "${path}")
      endif()
    endforeach()
    if(absent)
      list(REMOVE_DUPLICATES absent)
      list(JOIN absent "\n  " absent)
      set(dirs "")
      foreach(variable PKG_CONFIG_LIBDIR PKG_CONFIG_PATH)
        string(REPLACE ":" ";" variable_dirs "$ENV{${variable}}")
        list(APPEND dirs ${variable_dirs})
      endforeach()
      getgroups_paths_outside(dirs_outside "${sysroots}" ${dirs})
      # Some folder of theirs in a sysroot: fewer outside than in all.
      list(LENGTH dirs dirs_count)
      list(LENGTH dirs_outside outside_count)
      list(JOIN sysroots " " sysroots)
      if(DEFINED ENV{PKG_CONFIG_SYSROOT_DIR} AND dirs_count EQUAL outside_count)
        message(FATAL_ERROR
          "PKG_CONFIG_SYSROOT_DIR is set ($ENV{PKG_CONFIG_SYSROOT_DIR}), but "
          "neither PKG_CONFIG_LIBDIR nor PKG_CONFIG_PATH names a folder in "
          "the sysroot ${sysroots}: pkg-config read the build machine's own "
          ".pc files and put the sysroot in front of their paths, which name "
          "folders the sysroot doesn't have:\n  ${absent}\n"
          "Set PKG_CONFIG_LIBDIR to the sysroot's pkgconfig folders as well "
          "(the SDK's environment script sets both), or use "
          "cmake/aarch64-sysroot.cmake, which sets both.")
      endif()
      message(FATAL_ERROR
        "Cross-compiling through the sysroot ${sysroots}, but pkg-config "
        "gave GLib or jansson include folders that don't exist:\n  ${absent}\n"
        "Check that the .pc files pkg-config reads (PKG_CONFIG_LIBDIR, "
        "PKG_CONFIG_PATH) are the sysroot's.")
    endif()
  endif()
endif()
