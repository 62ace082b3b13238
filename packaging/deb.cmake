# SPDX-License-Identifier: MIT
# Debian package: /usr/lib/cgi-bin/getgroups.cgi with its copyright,
# changelog and sample data file, Depends from the shared libraries it links
# (dpkg-shlibdeps). Timestamps come from SOURCE_DATE_EPOCH when it is set.
# The changelog's latest entry names the version being packaged.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^getgroups \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog starts with \"${changelog_head}\"; "
    "add an entry for ${PROJECT_VERSION}")
endif()

set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME})
set(changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
# -n: no name or time in the gzip header, so the bytes depend on the text.
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND gzip -9nc ${CMAKE_CURRENT_LIST_DIR}/changelog > ${changelog_gz}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog VERBATIM)
add_custom_target(getgroups_changelog ALL DEPENDS ${changelog_gz})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${changelog_gz}
  DESTINATION ${doc_dir} COMPONENT doc)
install(FILES ${PROJECT_SOURCE_DIR}/examples/data.conf
  DESTINATION ${doc_dir}/examples COMPONENT doc)
if(GETGROUPS_STATIC)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides-static
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
    RENAME ${PROJECT_NAME} COMPONENT doc)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME getgroups)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "CGI endpoint listing the groups of a key file as JSON")
set(CPACK_PACKAGE_CONTACT "${GETGROUPS_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS httpd-cgi)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Reads /etc/quillbay/data.conf and answers each request with the file's\n\
group names as JSON, with a status code and an exact content length.")

# CPack asks dpkg for the architecture, which is the build machine's.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
endif()

include(CPack)
