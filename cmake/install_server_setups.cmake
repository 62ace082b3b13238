# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Run by cmake --install (component debian), after install.cmake's rules
# have set getgroups_sysconfdir (CMAKE_INSTALL_SYSCONFDIR as configured) and
# getgroups_server_setups (pairs: file, server). The prefix is the one given
# at install time; file(INSTALL) puts DESTDIR in front.
cmake_policy(VERSION 3.20) # install scripts start with none set
if(IS_ABSOLUTE "${getgroups_sysconfdir}")
  set(sysconfdir "${getgroups_sysconfdir}")
elseif(CMAKE_INSTALL_PREFIX MATCHES "^/(usr/?)?$")
  set(sysconfdir "/${getgroups_sysconfdir}")
else()
  set(sysconfdir "${CMAKE_INSTALL_PREFIX}/${getgroups_sysconfdir}")
endif()
set(setups ${getgroups_server_setups})
while(setups)
  list(POP_FRONT setups file server)
  file(INSTALL DESTINATION "${sysconfdir}/${server}/conf-available"
    TYPE FILE FILES "${file}")
endwhile()
