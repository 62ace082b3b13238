# SPDX-License-Identifier: MIT
include(GNUInstallDirs)
# Debian's place for CGI programs is /usr/lib/cgi-bin. Firmware images whose
# server looks elsewhere give an absolute folder, e.g. /www/cgi-bin.
set(GETGROUPS_CGI_DIR lib/cgi-bin CACHE STRING
  "Where the endpoint is installed: relative to the prefix, or absolute")
install(TARGETS getgroups RUNTIME DESTINATION ${GETGROUPS_CGI_DIR}
  COMPONENT endpoint)
