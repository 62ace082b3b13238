# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Debian package: /usr/lib/cgi-bin/getgroups.cgi with its copyright,
# changelog, deployment notes and sample data file, the Apache and lighttpd
# setups as conffiles with the maintainer scripts that enable them, Depends
# from the shared libraries it links (dpkg-shlibdeps), or for a static
# endpoint Static-Built-Using and the licences of the libraries it embeds.
# Timestamps come from SOURCE_DATE_EPOCH when it is set.
# A plain install (cmake --install, make install), as a firmware image is
# staged, holds what every image needs: the endpoint (component endpoint)
# and its copyright file with the licences (component doc). What is
# Debian's alone, the server setups, README.Debian, the changelog, the
# deployment notes, the sample data file and lintian's overrides, is the
# component debian, which only the package installs.
# The changelog is the source package's, debian/changelog, the one both
# packages ship; its latest entry names the version being packaged. A
# changed changelog configures again, so that the check sees it.
set(changelog ${PROJECT_SOURCE_DIR}/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
# Its first line, read as text: file(STRINGS) would give a list, its ";"
# escaped in the message.
file(READ ${changelog} changelog_head LIMIT 200)
string(REGEX MATCH "^[^\n]*" changelog_head "${changelog_head}")
if(NOT changelog_head MATCHES "^getgroups \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "debian/changelog starts with \"${changelog_head}\"; "
    "add an entry for ${PROJECT_VERSION}")
endif()
# The project's copyright file is the source package's too.
set(own_copyright ${PROJECT_SOURCE_DIR}/debian/copyright)

# The package's doc folder, which is named after it (CMAKE_INSTALL_DOCDIR:
# share/doc/getgroups, or getgroups-static for the static package).
set(doc_dir ${CMAKE_INSTALL_DOCDIR})
get_filename_component(package_name ${doc_dir} NAME)
# Where the package puts it, which README.Debian names.
set(package_doc_dir /usr/${doc_dir})
# Documents as Debian compresses them; -n: no name or time in the gzip
# header, so the bytes depend on the text alone.
set(doc_gz "")
foreach(text IN ITEMS ${changelog}
                      ${PROJECT_SOURCE_DIR}/docs/deploy.md)
  get_filename_component(name ${text} NAME)
  set(gz ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${gz} COMMAND gzip -9nc ${text} > ${gz}
    DEPENDS ${text} VERBATIM)
  list(APPEND doc_gz ${gz})
endforeach()
add_custom_target(getgroups_docs_gz ALL DEPENDS ${doc_gz})
# README.Debian names the data file this build reads.
configure_file(${CMAKE_CURRENT_LIST_DIR}/README.Debian.in README.Debian @ONLY)
# A static endpoint embeds the libraries it links, and its copyright file
# says so: a stanza for each, from the link map (static-copyright.cmake) and
# what dpkg knows of the archives: the build machine's dpkg, or in a build
# through a sysroot the sysroot's own records and copyright files. The
# platform's writer (a static libcgihelper.a) is the image's own to state.
if(GETGROUPS_STATIC)
  set(link_map ${PROJECT_BINARY_DIR}/getgroups/getgroups.map)
  target_link_options(getgroups PRIVATE LINKER:-Map=${link_map})
  # The map names each archive as the link line gave it, the project's own
  # relative to the folder the linker ran in: Ninja links from the top of
  # the build tree, Make from the endpoint's own folder.
  if(CMAKE_GENERATOR MATCHES "Ninja")
    set(getgroups_link_dir ${CMAKE_BINARY_DIR})
  else()
    get_target_property(getgroups_link_dir getgroups BINARY_DIR)
  endif()
endif()
# Its package's Static-Built-Using field, which debian/rules and CPack read.
if(GETGROUPS_STATIC)
  set(static_built_using ${CMAKE_CURRENT_BINARY_DIR}/static-built-using)
  add_custom_command(OUTPUT ${static_built_using}
    COMMAND ${CMAKE_COMMAND} -DMAP=${link_map} -DLINK_DIR=${getgroups_link_dir}
      -DBUILD_DIR=${PROJECT_BINARY_DIR} -DOUT=${static_built_using}
      -P ${CMAKE_CURRENT_LIST_DIR}/static-built-using.cmake
    DEPENDS getgroups ${CMAKE_CURRENT_LIST_DIR}/static-built-using.cmake
      ${CMAKE_CURRENT_LIST_DIR}/link-map.cmake
    VERBATIM)
  add_custom_target(getgroups_static_built_using ALL DEPENDS ${static_built_using})
endif()
if(GETGROUPS_STATIC AND getgroups_bundled_writer)
  set(copyright ${CMAKE_CURRENT_BINARY_DIR}/copyright)
  add_custom_command(OUTPUT ${copyright}
    COMMAND ${CMAKE_COMMAND} -DMAP=${link_map} -DLINK_DIR=${getgroups_link_dir}
      -DBUILD_DIR=${PROJECT_BINARY_DIR} -DROOT=${CMAKE_SYSROOT}
      -DOWN=${own_copyright} -DOUT=${copyright}
      -P ${CMAKE_CURRENT_LIST_DIR}/static-copyright.cmake
    DEPENDS getgroups ${own_copyright}
      ${CMAKE_CURRENT_LIST_DIR}/static-copyright.cmake
      ${CMAKE_CURRENT_LIST_DIR}/static-copyright.sh
      ${CMAKE_CURRENT_LIST_DIR}/link-map.cmake
    VERBATIM)
  add_custom_target(getgroups_copyright ALL DEPENDS ${copyright})
else()
  set(copyright ${own_copyright})
endif()
install(FILES ${copyright} DESTINATION ${doc_dir} COMPONENT doc)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.Debian ${doc_gz}
  DESTINATION ${doc_dir} COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/examples/data.conf
  DESTINATION ${doc_dir}/examples COMPONENT debian EXCLUDE_FROM_ALL)
# lintian's overrides, with the static build's own added.
set(override_sources ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides)
if(GETGROUPS_STATIC)
  list(APPEND override_sources ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides-static)
endif()
set(overrides "")
foreach(source IN LISTS override_sources)
  file(READ ${source} text)
  string(APPEND overrides "${text}")
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${override_sources})
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/lintian-overrides
  CONTENT "${overrides}" @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
  RENAME ${package_name} COMPONENT debian EXCLUDE_FROM_ALL)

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
# The servers the package sets up; the virtual httpd-cgi would let apt pick
# any CGI server, one the package leaves unconfigured.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "apache2 | lighttpd")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Reads ${GETGROUPS_DATA_FILE}\n\
and answers each request with the file's group names as JSON, with a\n\
status code and an exact content length. A sample data file is\n\
/usr/share/doc/getgroups/examples/data.conf. The package enables its own\n\
Apache httpd and lighttpd confs where those servers are installed, and no\n\
module; Apache serves it once CGI is on (see README.Debian).")
# The server setups are conffiles, enabled and disabled by the maintainer
# scripts through Debian's own helpers; the triggers bring postinst back
# when a server's files arrive after the package.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_CURRENT_LIST_DIR}/debian/conffiles
  ${CMAKE_CURRENT_LIST_DIR}/debian/postinst
  ${CMAKE_CURRENT_LIST_DIR}/debian/prerm
  ${CMAKE_CURRENT_LIST_DIR}/debian/postrm
  ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The package is the plain install and the component debian: cpack installs
# the projects CPACK_INSTALL_CMAKE_PROJECTS lists, and deb-components.cmake,
# which cpack reads for each generator it runs, adds the second for the DEB
# generator alone.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/deb-components.cmake)
set(CPACK_GETGROUPS_DEBIAN_PROJECT
  "${CMAKE_BINARY_DIR};${CMAKE_PROJECT_NAME};debian;/")

# Every .deb is finished by deb-finish.cmake: modes whatever the builder's
# umask, and for a static endpoint the sources of the libraries it embeds,
# from the archives the link map shows it took members from.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb-finish.cmake)
if(GETGROUPS_STATIC)
  set(CPACK_GETGROUPS_STATIC_BUILT_USING ${static_built_using})
endif()

# CPack asks dpkg for the architecture, which is the build machine's.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
endif()

include(CPack)
