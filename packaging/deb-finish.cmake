# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Run by CPack once a .deb is made, to finish it as dpkg-deb would have
# built it:
# - modes that don't depend on the builder's umask: CPack makes the
#   directories it creates and the ar members with it, so under umask 077
#   they would be 0700 and 0600; every directory is 0755 here, and dpkg-deb
#   writes its members 0644;
# - for a static build, its Static-Built-Using field, which the build wrote
#   (static-built-using.cmake) to CPACK_GETGROUPS_STATIC_BUILT_USING.
# dpkg-deb takes SOURCE_DATE_EPOCH for its timestamps.
set(field "")
if(CPACK_GETGROUPS_STATIC_BUILT_USING)
  file(STRINGS "${CPACK_GETGROUPS_STATIC_BUILT_USING}" field)
endif()

foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  set(tree "${deb}.tree")
  file(REMOVE_RECURSE "${tree}")
  # Unpacked under the usual umask, so that the files keep the modes the
  # install rules gave them whoever unpacks.
  execute_process(COMMAND sh -c "umask 022 && exec dpkg-deb -R \"$0\" \"$1\""
      "${deb}" "${tree}"
    COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND find "${tree}" -type d -exec chmod 0755 {} +
    COMMAND_ERROR_IS_FATAL ANY)
  if(field)
    file(READ "${tree}/DEBIAN/control" control)
    string(STRIP "${control}" control) # one paragraph: no blank line before
    file(WRITE "${tree}/DEBIAN/control"
      "${control}\nStatic-Built-Using: ${field}\n")
    message(STATUS "${deb}: Static-Built-Using: ${field}")
  endif()
  execute_process(COMMAND sh -c
      "umask 022 && exec dpkg-deb --root-owner-group -Zgzip -b \"$0\" \"$1\""
      "${tree}" "${deb}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
