# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# What the Debian packages (debian/, built by dpkg-buildpackage) take from
# CMake's install rules: /usr/lib/cgi-bin/getgroups.cgi with its copyright
# file, and for a static endpoint the licences of the libraries it embeds
# and its Static-Built-Using field.
# A plain install (cmake --install, make install), as a firmware image is
# staged, holds what every image needs: the endpoint (component endpoint)
# and its copyright file with the licences (component doc). What is
# Debian's alone, the server setups, README.Debian, the deployment notes,
# the sample data file and lintian's overrides, is the component debian,
# which only debian/rules installs.
# The changelog is the source package's, debian/changelog; its latest
# entry names the version being built. A changed changelog configures
# again, so that the check sees it.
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
foreach(text IN ITEMS ${PROJECT_SOURCE_DIR}/docs/deploy.md)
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
# Its package's Static-Built-Using field, which debian/rules reads: only
# for our own package, whose libraries are this machine's (dpkg's); an
# SDK's sysroot build makes none.
if(GETGROUPS_STATIC AND getgroups_own_package)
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
