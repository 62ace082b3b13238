# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Run by CPack once the .deb of a static build is made: a security update of
# a library the endpoint embeds must find this package to rebuild, so the
# package gets a Static-Built-Using field naming the source package and
# version of every archive the link took members from (the linker's map,
# CPACK_GETGROUPS_LINK_MAP), as dpkg knows them. Archives built in
# CPACK_GETGROUPS_BUILD_DIR are the project's own.
if(NOT EXISTS "${CPACK_GETGROUPS_LINK_MAP}")
  message(FATAL_ERROR "no link map ${CPACK_GETGROUPS_LINK_MAP}: build first")
endif()

# GNU ld lists each archive member it included, "ARCHIVE(MEMBER)" at the
# start of a line, before the discarded sections.
file(STRINGS "${CPACK_GETGROUPS_LINK_MAP}" map_lines)
set(in_members OFF)
set(archives "")
foreach(line IN LISTS map_lines)
  if(line MATCHES "^Archive member included")
    set(in_members ON)
  elseif(line MATCHES "^(Discarded input sections|Memory Configuration)")
    break()
  elseif(in_members AND line MATCHES "^([^ (][^(]*\\.a)\\(")
    # Relative to the build folder, where the link ran.
    file(REAL_PATH "${CMAKE_MATCH_1}" archive
      BASE_DIRECTORY "${CPACK_GETGROUPS_BUILD_DIR}")
    list(APPEND archives "${archive}")
  endif()
endforeach()
list(REMOVE_DUPLICATES archives)
if(NOT archives)
  message(FATAL_ERROR "${CPACK_GETGROUPS_LINK_MAP} names no archive member")
endif()

set(sources "")
foreach(archive IN LISTS archives)
  file(REAL_PATH "${CPACK_GETGROUPS_BUILD_DIR}" build_dir)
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
  execute_process(COMMAND dpkg-query -W
      "-f=\${source:Package} (= \${source:Version})" "${CMAKE_MATCH_1}"
    RESULT_VARIABLE failed OUTPUT_VARIABLE source ERROR_VARIABLE error)
  if(failed OR source STREQUAL "")
    message(FATAL_ERROR "dpkg-query ${CMAKE_MATCH_1}: ${error}")
  endif()
  list(APPEND sources "${source}")
endforeach()
list(REMOVE_DUPLICATES sources)
list(SORT sources)
list(JOIN sources ", " field)

# CPack writes no such field: unpack the package, add it, and build it
# again with dpkg-deb, which takes SOURCE_DATE_EPOCH for its timestamps.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  set(tree "${deb}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb -R "${deb}" "${tree}"
    COMMAND_ERROR_IS_FATAL ANY)
  file(READ "${tree}/DEBIAN/control" control)
  string(STRIP "${control}" control) # one paragraph: no blank line before
  file(WRITE "${tree}/DEBIAN/control"
    "${control}\nStatic-Built-Using: ${field}\n")
  execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip -b "${tree}"
      "${deb}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
  message(STATUS "${deb}: Static-Built-Using: ${field}")
endforeach()
