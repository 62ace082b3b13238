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
function(getgroups_embedded_packages map link_dir build_dir out)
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
  foreach(archive IN LISTS archives)
    string(FIND "${archive}" "${build_dir}/" at)
    if(at EQUAL 0)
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
endfunction()
