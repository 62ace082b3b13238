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
if(CMAKE_CROSSCOMPILING)
  set(sysroots ${CMAKE_SYSROOT} ${CMAKE_FIND_ROOT_PATH})
  list(TRANSFORM sysroots REPLACE "/+$" "")
  list(REMOVE_ITEM sysroots "")
  list(REMOVE_DUPLICATES sysroots)
  if(sysroots)
    set(outside "")
    foreach(module GLIB JANSSON)
      set(paths ${${module}_INCLUDE_DIRS} ${${module}_LIBRARY_DIRS}
        ${${module}_LINK_LIBRARIES} ${${module}_STATIC_LIBRARY_DIRS})
      foreach(flag IN LISTS ${module}_CFLAGS_OTHER ${module}_LDFLAGS_OTHER)
        if(flag MATCHES "^-(I|L|isystem)(/.*)")
          list(APPEND paths "${CMAKE_MATCH_2}")
        endif()
      endforeach()
      foreach(path IN LISTS paths)
        set(inside FALSE)
        foreach(sysroot IN LISTS sysroots)
          string(FIND "${path}/" "${sysroot}/" at)
          if(at EQUAL 0)
            set(inside TRUE)
          endif()
        endforeach()
        if(NOT inside)
          list(APPEND outside "${path}")
        endif()
      endforeach()
    endforeach()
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
  endif()
endif()
