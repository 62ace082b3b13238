# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Run by cmake --install after every rule of a component. cmake makes the
# folders it needs with CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS, but
# mkdir() takes the umask off that (under umask 077 a staged lib/cgi-bin
# is drwx------ and the web server's user can't reach the endpoint): give
# every folder on the way to a file installed here read and search for all,
# below DESTDIR when staging, else below the prefix. Nothing is taken away.
cmake_policy(VERSION 3.20) # install scripts start with none set
set(root "$ENV{DESTDIR}")
if(NOT root)
  set(root "${CMAKE_INSTALL_PREFIX}")
endif()
string(REGEX REPLACE "/+$" "" root "${root}")
set(folders "")
foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  get_filename_component(folder "$ENV{DESTDIR}${file}" DIRECTORY)
  while(folder MATCHES "^${root}/" AND NOT folder IN_LIST folders)
    list(APPEND folders "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endforeach()
if(folders)
  execute_process(COMMAND chmod go+rx ${folders} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "could not open the installed folders to all")
  endif()
endif()
