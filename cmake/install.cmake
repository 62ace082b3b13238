# SPDX-License-Identifier: MIT
include(GNUInstallDirs)
# Debian's place for CGI programs is /usr/lib/cgi-bin. Firmware images whose
# server looks elsewhere give an absolute folder, e.g. /www/cgi-bin.
install(TARGETS getgroups RUNTIME DESTINATION ${GETGROUPS_CGI_DIR}
  COMPONENT endpoint)
