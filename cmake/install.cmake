# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
include(GNUInstallDirs)
# Folders an install creates are 0755 whatever the umask of whoever runs
# it: the web server's user must reach the endpoint (under umask 077 a
# staged lib/cgi-bin would be drwx------). Files get their own modes from
# the rules below.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Debian's place for CGI programs is /usr/lib/cgi-bin. Firmware images whose
# server looks elsewhere give an absolute folder, e.g. /www/cgi-bin.
install(TARGETS getgroups RUNTIME DESTINATION ${GETGROUPS_CGI_DIR}
  COMPONENT endpoint)
# cmake --install --strip (and the package) runs the toolchain's strip and
# ignores its exit status: llvm-strip 14 refuses a static executable
# ("Link field value ... in section .rela.plt is not a symbol table") and
# the install went on with the file unstripped. Strip again, where a
# failure stops the install; stripping a stripped file changes nothing.
install(CODE "
if(CMAKE_INSTALL_DO_STRIP)
  set(getgroups_cgi_dir [[${GETGROUPS_CGI_DIR}]])
  if(NOT IS_ABSOLUTE \"\${getgroups_cgi_dir}\")
    set(getgroups_cgi_dir \"\${CMAKE_INSTALL_PREFIX}/\${getgroups_cgi_dir}\")
  endif()
  set(getgroups_cgi \"\$ENV{DESTDIR}\${getgroups_cgi_dir}/$<TARGET_FILE_NAME:getgroups>\")
  execute_process(COMMAND [[${CMAKE_STRIP}]] \"\${getgroups_cgi}\"
    RESULT_VARIABLE failed ERROR_VARIABLE said)
  if(failed)
    message(FATAL_ERROR \"${CMAKE_STRIP} could not strip \${getgroups_cgi}: \${said}\"
      \"Configure with -DCMAKE_STRIP= naming the target's GNU strip \"
      \"(strip, or aarch64-linux-gnu-strip for 64-bit Arm), or install \"
      \"without --strip.\")
  endif()
endif()" COMPONENT endpoint)

# The setups for Debian's Apache and lighttpd trees are the Debian
# package's alone (component debian, which a plain install leaves out; see
# packaging/deb.cmake). They go to the configuration folder of the prefix
# given at install time (the package's /usr, or cmake --install --prefix):
# CMAKE_INSTALL_SYSCONFDIR under it, where the prefix /usr has /etc, as
# GNUInstallDirs has it. An absolute CMAKE_INSTALL_SYSCONFDIR is taken as
# it is. Worked out when installing, so that a staged --prefix /opt/fw
# writes only below it.
install(CODE "set(getgroups_sysconfdir [[${CMAKE_INSTALL_SYSCONFDIR}]])
set(getgroups_server_setups
  [[${PROJECT_SOURCE_DIR}/packaging/apache2/getgroups.conf]] apache2
  [[${PROJECT_SOURCE_DIR}/packaging/lighttpd/50-getgroups.conf]] lighttpd)"
  COMPONENT debian EXCLUDE_FROM_ALL)
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/install_server_setups.cmake
  COMPONENT debian EXCLUDE_FROM_ALL)
# Those setups serve Debian's /usr/lib/cgi-bin at /cgi-bin/.
if(NOT GETGROUPS_CGI_DIR STREQUAL "lib/cgi-bin")
  message(STATUS
    "GETGROUPS_CGI_DIR is ${GETGROUPS_CGI_DIR}: the Debian package's "
    "Apache and lighttpd setups are for Debian's /usr/lib/cgi-bin; an image "
    "that serves another folder brings its own server setup")
endif()

# The integrator's data file, staged where the endpoint reads it. Not part
# of a plain install or of the package (an admin's file, not ours): only
# cmake --install --component data stages it.
set(GETGROUPS_DATA_SOURCE "${PROJECT_SOURCE_DIR}/examples/data.conf"
  CACHE FILEPATH
  "The file that the install component data stages at GETGROUPS_DATA_FILE")
get_filename_component(data_dir "${GETGROUPS_DATA_FILE}" DIRECTORY)
get_filename_component(data_name "${GETGROUPS_DATA_FILE}" NAME)
install(FILES "${GETGROUPS_DATA_SOURCE}" DESTINATION "${data_dir}"
  RENAME "${data_name}" COMPONENT data EXCLUDE_FROM_ALL)
