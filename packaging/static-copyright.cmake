# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Build step of a static endpoint: the package's copyright file, the
# project's own (OWN) followed by a stanza for every package the link
# embedded (from the link map MAP, whose relative names are LINK_DIR's, as
# Static-Built-Using is), written to OUT by static-copyright.sh.
include(${CMAKE_CURRENT_LIST_DIR}/link-map.cmake)
getgroups_embedded_packages("${MAP}" "${LINK_DIR}" "${BUILD_DIR}" embedded)
execute_process(COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/static-copyright.sh
    "${OWN}" "${OUT}.new" ${embedded}
  COMMAND_ERROR_IS_FATAL ANY)
file(RENAME "${OUT}.new" "${OUT}")
