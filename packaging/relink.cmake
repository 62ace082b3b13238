# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# A static endpoint holds GLib and glibc (LGPL-2.1+), whose terms let its
# recipients relink it with their own build of those libraries. The install
# component relink, which only an install that names it stages, holds what
# that takes: the endpoint's object file and the project's own archives (the
# reply and the bundled writer), and link.sh, the link line this build ran,
# with those files by name and the libraries as it gave them.
if(GETGROUPS_STATIC)
  set(relink_dir ${CMAKE_INSTALL_DATAROOTDIR}/${PROJECT_NAME}/relink)
  # A platform's own writer archive is the platform's to give: link.sh names
  # it where the build found it.
  set(relink_archives $<TARGET_FILE:getgroups_reply>)
  set(relink_names $<TARGET_FILE_NAME:getgroups_reply>)
  if(getgroups_bundled_writer)
    list(APPEND relink_archives $<TARGET_FILE:cgihelper>)
    list(APPEND relink_names $<TARGET_FILE_NAME:cgihelper>)
  endif()
  install(FILES $<TARGET_OBJECTS:getgroups> ${relink_archives}
    DESTINATION ${relink_dir} COMPONENT relink EXCLUDE_FROM_ALL)
  # The link line itself is the build tool's: Ninja prints it, Make keeps it
  # in link.txt. Read at install time, when the build has run.
  if(CMAKE_GENERATOR MATCHES "Ninja")
    set(relink_query ${CMAKE_MAKE_PROGRAM} -C ${CMAKE_BINARY_DIR} -t commands
      getgroups)
  else()
    get_target_property(relink_bin getgroups BINARY_DIR)
    set(relink_query cat ${relink_bin}/CMakeFiles/getgroups.dir/link.txt)
  endif()
  install(CODE "
set(GETGROUPS_RELINK_QUERY [[${relink_query}]])
set(GETGROUPS_RELINK_OUT \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${relink_dir}/link.sh\")
set(GETGROUPS_RELINK_OUTPUT [[$<TARGET_FILE_NAME:getgroups>]])
set(GETGROUPS_RELINK_ARCHIVES [[${relink_names}]])
include([[${CMAKE_CURRENT_LIST_DIR}/relink-line.cmake]])"
    COMPONENT relink EXCLUDE_FROM_ALL)
endif()
