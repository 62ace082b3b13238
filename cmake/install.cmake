# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
include(GNUInstallDirs)
# Debian's place for CGI programs is /usr/lib/cgi-bin. Firmware images whose
# server looks elsewhere give an absolute folder, e.g. /www/cgi-bin.
install(TARGETS getgroups RUNTIME DESTINATION ${GETGROUPS_CGI_DIR}
  COMPONENT endpoint)
# The setups for Debian's Apache and lighttpd trees, which live in /etc
# whatever the prefix; an image without those servers installs the endpoint
# component alone.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/apache2/getgroups.conf
  DESTINATION /etc/apache2/conf-available COMPONENT server)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lighttpd/50-getgroups.conf
  DESTINATION /etc/lighttpd/conf-available COMPONENT server)
