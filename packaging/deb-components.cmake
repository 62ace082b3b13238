# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Read by cpack for each generator it runs (CPACK_PROJECT_CONFIG_FILE),
# before it installs: the DEB generator installs the component debian (the
# server setups, README.Debian and the rest of Debian's files) after the
# plain install, into the same tree. No other generator, and no plain
# install, has them.
if(CPACK_GENERATOR STREQUAL "DEB")
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS ${CPACK_GETGROUPS_DEBIAN_PROJECT})
endif()
