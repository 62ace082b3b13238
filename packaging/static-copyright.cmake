# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Build step of a static endpoint: the package's copyright file, the
# project's own (OWN) followed by a stanza for every package the link
# embedded (from the link map MAP, whose relative names are LINK_DIR's, as
# Static-Built-Using is), written to OUT by static-copyright.sh.
# With ROOT, a cross build's sysroot, the packages are the sysroot's own
# (its dpkg records) and so are their copyright files,
# ROOT/usr/share/doc/PACKAGE/copyright. An archive whose copyright file
# can't be found stops the build, naming it: a copyright file that leaves
# out a library the executable holds would ship without a word.
include(${CMAKE_CURRENT_LIST_DIR}/link-map.cmake)
set(root_args "")
if(ROOT)
  set(root_args ROOT "${ROOT}" UNOWNED unowned OWNED owned)
endif()
getgroups_embedded_packages("${MAP}" "${LINK_DIR}" "${BUILD_DIR}" embedded
  ${root_args})
if(ROOT)
  set(missing "")
  foreach(archive IN LISTS unowned)
    list(APPEND missing "${archive}: no package of the sysroot owns it "
      "(no ${ROOT}/var/lib/dpkg/info/*.list names it)")
  endforeach()
  foreach(entry IN LISTS owned)
    string(REGEX REPLACE "[|].*" "" package "${entry}")
    string(REGEX REPLACE "^[^|]*[|]" "" archive "${entry}")
    if(NOT EXISTS "${ROOT}/usr/share/doc/${package}/copyright")
      list(APPEND missing "${archive} (package ${package}): no "
        "${ROOT}/usr/share/doc/${package}/copyright")
    endif()
  endforeach()
  if(missing)
    list(JOIN missing "\n  " missing)
    message(FATAL_ERROR "The static endpoint embeds libraries whose licence "
      "this build can't find in the sysroot, so its copyright file would "
      "leave them out:\n  ${missing}\n"
      "Add each one's copyright file to the sysroot (usr/share/doc/PACKAGE/"
      "copyright and the package's var/lib/dpkg/info/PACKAGE.list, as dpkg "
      "installs them), or build the shared endpoint "
      "(-DGETGROUPS_STATIC=OFF), whose image states the libraries' "
      "licences itself.")
  endif()
endif()
execute_process(COMMAND env "GETGROUPS_ROOT=${ROOT}"
    sh ${CMAKE_CURRENT_LIST_DIR}/static-copyright.sh
    "${OWN}" "${OUT}.new" ${embedded}
  COMMAND_ERROR_IS_FATAL ANY)
file(RENAME "${OUT}.new" "${OUT}")
