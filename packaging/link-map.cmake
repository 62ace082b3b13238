# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# What a static endpoint embeds, read from the linker's map: the package
# Static-Built-Using (static-built-using.cmake) and the copyright stanzas
# (static-copyright.cmake) both come from this one reading.

# getgroups_embedded_packages(MAP LINK_DIR BUILD_DIR OUT): OUT gets one
# entry per installed package that owns an archive the link took members
# from, as "PACKAGE|VERSION|SOURCE|SOURCE_VERSION", sorted. A relative
# archive name is read against LINK_DIR, the folder the linker ran in.
# Archives under BUILD_DIR are the project's own and left out; an archive no
# package owns is an error, as its source and licence can't be named.
# With ROOT (a cross build's sysroot), the owners are those the sysroot's
# own dpkg records name (ROOT/var/lib/dpkg/info/*.list and status), as a
# Debian-derived SDK has them, and an archive none owns is not an error but
# listed in UNOWNED, for the caller to name with whatever else is missing;
# OWNED gets "PACKAGE|ARCHIVE" for each of the others.
function(getgroups_embedded_packages map link_dir build_dir out)
  cmake_parse_arguments(PARSE_ARGV 4 arg "" "ROOT;UNOWNED;OWNED" "")
  if(NOT EXISTS "${map}")
    message(FATAL_ERROR "no link map ${map}: build first")
  endif()
  # GNU ld lists each archive member it included, "ARCHIVE(MEMBER)" at the
  # start of a line, before the discarded sections; the notes between them
  # ("Local IFUNC function ... in ARCHIVE(MEMBER)") have spaces before.
  file(STRINGS "${map}" map_lines)
  set(in_members OFF)
  set(archives "")
  foreach(line IN LISTS map_lines)
    if(line MATCHES "^Archive member included")
      set(in_members ON)
    elseif(line MATCHES "^(Discarded input sections|Memory Configuration)")
      break()
    elseif(in_members AND line MATCHES "^([^ (]+\\.a)\\(")
      file(REAL_PATH "${CMAKE_MATCH_1}" archive BASE_DIRECTORY "${link_dir}")
      list(APPEND archives "${archive}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES archives)
  if(NOT archives)
    message(FATAL_ERROR "${map} names no archive member")
  endif()

  file(REAL_PATH "${build_dir}" build_dir)
  set(packages "")
  set(unowned "")
  set(owned "")
  foreach(archive IN LISTS archives)
    string(FIND "${archive}" "${build_dir}/" at)
    if(at EQUAL 0)
      continue()
    endif()
    if(arg_ROOT)
      getgroups_sysroot_owner("${arg_ROOT}" "${archive}" fields)
      if(fields)
        list(APPEND packages "${fields}")
        string(REGEX REPLACE "[|].*" "" package "${fields}")
        list(APPEND owned "${package}|${archive}")
      else()
        list(APPEND unowned "${archive}")
      endif()
      continue()
    endif()
    execute_process(COMMAND dpkg -S "${archive}" RESULT_VARIABLE failed
      OUTPUT_VARIABLE owner ERROR_VARIABLE error)
    if(failed OR NOT owner MATCHES "^([^:, ]+(:[^:, ]+)?): ")
      message(FATAL_ERROR "the endpoint embeds ${archive}, which no installed "
        "package owns (dpkg -S: ${error}): its source can't be named")
    endif()
    set(package "${CMAKE_MATCH_1}")
    execute_process(COMMAND dpkg-query -W
        "-f=\${Package}|\${Version}|\${source:Package}|\${source:Version}"
        "${package}"
      RESULT_VARIABLE failed OUTPUT_VARIABLE fields ERROR_VARIABLE error)
    if(failed OR fields STREQUAL "")
      message(FATAL_ERROR "dpkg-query ${package}: ${error}")
    endif()
    list(APPEND packages "${fields}")
  endforeach()
  list(REMOVE_DUPLICATES packages)
  list(SORT packages)
  set(${out} "${packages}" PARENT_SCOPE)
  if(arg_UNOWNED)
    set(${arg_UNOWNED} "${unowned}" PARENT_SCOPE)
  endif()
  if(arg_OWNED)
    set(${arg_OWNED} "${owned}" PARENT_SCOPE)
  endif()
endfunction()

# getgroups_sysroot_owner(ROOT ARCHIVE OUT): OUT gets
# "PACKAGE|VERSION|SOURCE|SOURCE_VERSION" of the package of the sysroot ROOT
# whose dpkg file list has ARCHIVE (a path inside ROOT), or nothing.
function(getgroups_sysroot_owner root archive out)
  set(${out} "" PARENT_SCOPE)
  file(REAL_PATH "${root}" root)
  string(LENGTH "${root}" length)
  string(SUBSTRING "${archive}" 0 ${length} head)
  if(NOT head STREQUAL root)
    return()
  endif()
  string(SUBSTRING "${archive}" ${length} -1 path)
  file(GLOB lists "${root}/var/lib/dpkg/info/*.list")
  if(NOT lists)
    return()
  endif()
  # The archive as the list has it, or through the links a merged /usr
  # sysroot has (/lib -> usr/lib).
  set(names "${path}")
  if(path MATCHES "^/usr(/(lib|bin|sbin)/.*)")
    list(APPEND names "${CMAKE_MATCH_1}")
  endif()
  set(package "")
  foreach(list_file IN LISTS lists)
    file(STRINGS "${list_file}" entries REGEX "\\.a$")
    foreach(name IN LISTS names)
      list(FIND entries "${name}" at)
      if(NOT at EQUAL -1)
        get_filename_component(package "${list_file}" NAME_WLE)
        string(REGEX REPLACE ":.*" "" package "${package}")
        break()
      endif()
    endforeach()
    if(package)
      break()
    endif()
  endforeach()
  if(NOT package OR NOT EXISTS "${root}/var/lib/dpkg/status")
    return()
  endif()
  # The package's status entry: Version, and Source as "NAME" or
  # "NAME (VERSION)" where the source's version differs.
  file(STRINGS "${root}/var/lib/dpkg/status" status)
  set(in_entry OFF)
  set(version "")
  set(source "${package}")
  set(source_version "")
  foreach(line IN LISTS status)
    if(line MATCHES "^Package: (.*)")
      if(in_entry)
        break()
      endif()
      if(CMAKE_MATCH_1 STREQUAL package)
        set(in_entry ON)
      endif()
    elseif(in_entry AND line MATCHES "^Version: (.*)")
      set(version "${CMAKE_MATCH_1}")
    elseif(in_entry AND line MATCHES "^Source: ([^ ]+)( \\((.*)\\))?")
      set(source "${CMAKE_MATCH_1}")
      set(source_version "${CMAKE_MATCH_3}")
    endif()
  endforeach()
  if(NOT version)
    return()
  endif()
  if(NOT source_version)
    set(source_version "${version}")
  endif()
  set(${out} "${package}|${version}|${source}|${source_version}" PARENT_SCOPE)
endfunction()
