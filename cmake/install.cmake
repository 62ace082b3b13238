include(GNUInstallDirs)
# Debian's place for CGI programs: /usr/lib/cgi-bin.
install(TARGETS getgroups RUNTIME DESTINATION lib/cgi-bin)
