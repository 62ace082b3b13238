# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Build step of a static endpoint: its package's Static-Built-Using field,
# written to OUT as one line. A security update of a library the endpoint
# embeds must find the package to rebuild, so the field names the source
# package and version of every archive the link took members from (the
# linker's map MAP, its relative names read against LINK_DIR), as dpkg
# knows them. Archives built in BUILD_DIR are the project's own.
include(${CMAKE_CURRENT_LIST_DIR}/link-map.cmake)
getgroups_embedded_packages("${MAP}" "${LINK_DIR}" "${BUILD_DIR}" embedded)
set(sources "")
foreach(entry IN LISTS embedded)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 2 source)
  list(GET entry 3 version)
  list(APPEND sources "${source} (= ${version})")
endforeach()
list(REMOVE_DUPLICATES sources)
list(SORT sources)
list(JOIN sources ", " field)
if(NOT field)
  message(FATAL_ERROR "${MAP} names no archive of a Debian package")
endif()
file(WRITE "${OUT}.new" "${field}\n")
file(RENAME "${OUT}.new" "${OUT}")
