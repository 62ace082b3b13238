# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# What the compiler and the linker of a cross build through a sysroot
# really take: a compiler configured for another sysroot (Debian's
# aarch64-linux-gnu-gcc, given --sysroot) keeps its own C library's headers
# and libraries ahead of the sysroot's, which no command line shows, and
# the endpoint then needs a glibc the device may not have. A small C++
# program is built here as the endpoint is (the C and C++ runtimes), with
# the headers it includes listed (-H) and the files the linker opens
# (--trace); anything outside the sysroots, the compiler's own folder and
# this build is refused, naming the folders. The sysroots are those of
# sysroot_paths.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/paths_outside.cmake)
if(CMAKE_CROSSCOMPILING)
  set(probe_roots ${CMAKE_SYSROOT} ${CMAKE_FIND_ROOT_PATH} ${CMAKE_BINARY_DIR})
  set(probe_sysroots ${CMAKE_SYSROOT} ${CMAKE_FIND_ROOT_PATH})
  list(REMOVE_ITEM probe_sysroots "")
  if(probe_sysroots)
    # The compiler's own folder: clang's resource folder (its stddef.h),
    # GCC's library folder (its stddef.h, crtbegin.o and libgcc).
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      set(probe_query -print-resource-dir)
    else()
      set(probe_query -print-libgcc-file-name)
    endif()
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${probe_query}
      OUTPUT_VARIABLE probe_own OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE probe_failed)
    if(NOT probe_failed AND probe_own)
      if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        get_filename_component(probe_own "${probe_own}" DIRECTORY)
      endif()
      list(APPEND probe_roots "${probe_own}")
    endif()
    set(probe_normal "")
    foreach(root IN LISTS probe_roots)
      cmake_path(NORMAL_PATH root)
      string(REGEX REPLACE "/+$" "" root "${root}")
      list(APPEND probe_normal "${root}")
    endforeach()

    set(probe_dir ${CMAKE_BINARY_DIR}/CMakeFiles/getgroups-sysroot-probe)
    file(WRITE ${probe_dir}/probe.cpp
      "#include <cstdio>\n#include <string>\n"
      "int main(int argc, char **) {\n"
      "  std::string s(static_cast<unsigned>(argc), 'x');\n"
      "  return std::puts(s.c_str()) < 0;\n}\n")
    try_compile(probe_built ${probe_dir}/build SOURCES ${probe_dir}/probe.cpp
      COMPILE_DEFINITIONS -H
      LINK_OPTIONS -static-libstdc++ -static-libgcc -Wl,--trace
      OUTPUT_VARIABLE probe_out)
    if(NOT probe_built)
      message(FATAL_ERROR "Cross-compiling through the sysroot "
        "${probe_sysroots}: a C++ program doesn't build with this toolchain:\n"
        "${probe_out}")
    endif()
    # -H: ". /path/header" a header; --trace: a file a line, or
    # "-lname (/path/file)".
    string(REPLACE ";" "\\;" probe_out "${probe_out}")
    string(REPLACE "\n" ";" probe_lines "${probe_out}")
    set(probe_paths "")
    foreach(line IN LISTS probe_lines)
      string(STRIP "${line}" line)
      # One MATCHES at a time: each resets CMAKE_MATCH_1.
      set(path "")
      if(line MATCHES "^\\.+ (/.+)$")
        set(path "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^(/[^ ]+)$")
        set(path "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^-l[^ ]+ \\((/[^)]+)\\)$")
        set(path "${CMAKE_MATCH_1}")
      endif()
      if(path)
        cmake_path(NORMAL_PATH path)
        list(APPEND probe_paths "${path}")
      endif()
    endforeach()
    getgroups_paths_outside(probe_outside "${probe_normal}" ${probe_paths})
    if(probe_outside)
      # The libraries, and the first headers: enough to see where from.
      list(REMOVE_DUPLICATES probe_outside)
      set(probe_shown ${probe_outside})
      list(FILTER probe_shown EXCLUDE REGEX "\\.(h|tcc)$|/c\\+\\+/[^/]*/[^.]*$")
      set(probe_headers ${probe_outside})
      list(FILTER probe_headers INCLUDE REGEX "\\.(h|tcc)$|/c\\+\\+/[^/]*/[^.]*$")
      list(LENGTH probe_headers probe_count)
      if(probe_count GREATER 3)
        list(SUBLIST probe_headers 0 3 probe_headers)
        math(EXPR probe_count "${probe_count} - 3")
        list(APPEND probe_headers "(and ${probe_count} more headers)")
      endif()
      list(PREPEND probe_shown ${probe_headers})
      list(JOIN probe_shown "\n  " probe_outside)
      list(REMOVE_DUPLICATES probe_sysroots)
      list(JOIN probe_sysroots " " probe_sysroots)
      message(FATAL_ERROR
        "Cross-compiling through the sysroot ${probe_sysroots}, but the "
        "compiler ${CMAKE_CXX_COMPILER} took headers or libraries from "
        "outside it:\n  ${probe_outside}\n"
        "It is configured for another sysroot (Debian's aarch64-linux-gnu-gcc "
        "brings its own C library), and the endpoint would need that C "
        "library on the device. Use the SDK's own compiler, or clang "
        "(cmake/aarch64-sysroot.cmake without GETGROUPS_TOOLCHAIN_PREFIX).")
    endif()
  endif()
endif()
