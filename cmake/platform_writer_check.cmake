# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# The endpoint is compiled against cgihelper/cgi_response.h and calls four
# of the platform writer's functions. A library without one of them fails
# only at the link, and a platform header that declares one otherwise (a
# different type for the length, say) would not be noticed at all: checked
# here, each by itself, so that the message names the one at fault.
include(CheckCSourceCompiles)

# name|its type as a pointer, as cgi_response.h declares it
set(getgroups_writer_functions
  "cgi_response_print_content_type|int (*)(const char *)"
  "cgi_response_print_content_length|int (*)(size_t)"
  "cgi_response_print_crlf|int (*)(void)"
  "cgi_response_print|int (*)(const char *, ...)")

# getgroups_writer_links(LIBRARY KEY): stops, with the linker's own lines,
# where a program that calls nothing of LIBRARY doesn't link with it.
function(getgroups_writer_links library key)
  if(GETGROUPS_WRITER_${key}_LINKS)
    return()
  endif()
  set(dir ${CMAKE_BINARY_DIR}${CMAKE_FILES_DIRECTORY}/CMakeTmp/writer_links)
  file(WRITE ${dir}/links.c "int main(void) { return 0; }\n")
  try_compile(links ${dir}/build SOURCES ${dir}/links.c
    LINK_LIBRARIES "${library}" OUTPUT_VARIABLE output)
  if(links)
    set(GETGROUPS_WRITER_${key}_LINKS ON CACHE INTERNAL
      "${library} links")
    return()
  endif()
  # The linker's own lines: its errors and warnings, without the rest of
  # the build tool's chatter.
  string(REPLACE ";" "\\;" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  set(said "")
  foreach(line IN LISTS lines)
    if(line MATCHES "(^|/|-)(ld|ld\\.[a-z]+|collect2|clang|gcc)(:| )"
       AND line MATCHES "(error|warning|undefined|cannot|not found)")
      list(APPEND said "${line}")
    endif()
  endforeach()
  if(NOT said)
    set(said "${output}")
  endif()
  list(JOIN said "\n  " said)
  message(FATAL_ERROR
    "The platform's libcgihelper (${library}) does not link: a program "
    "that calls nothing of it fails at the link, so the functions it "
    "exports can't be checked. The linker said:\n  ${said}\n"
    "Put the libraries it depends on into the sysroot (readelf -d lists "
    "its NEEDED entries), or build the bundled writer with "
    "-DGETGROUPS_CGIHELPER=bundled.")
endfunction()

function(getgroups_check_platform_writer library include_dir)
  # Results are kept per library and header: another file is checked anew.
  string(MD5 key "${library};${include_dir}")
  string(SUBSTRING "${key}" 0 8 key)
  set(CMAKE_REQUIRED_QUIET ON)
  # First whether a program links with the library at all: one whose own
  # dependencies are missing fails every check below, which would read as
  # functions missing although it exports them all.
  getgroups_writer_links("${library}" ${key})
  set(missing "")
  set(mismatched "")
  foreach(row IN LISTS getgroups_writer_functions)
    string(REPLACE "|" ";" row "${row}")
    list(GET row 0 name)
    list(GET row 1 type)
    # Linked by name alone, as the endpoint's objects reference it.
    set(CMAKE_REQUIRED_LIBRARIES "${library}")
    check_c_source_compiles("
char ${name}(void);
int main(void) { return (int)${name}(); }"
      GETGROUPS_WRITER_${key}_EXPORTS_${name})
    if(NOT GETGROUPS_WRITER_${key}_EXPORTS_${name})
      list(APPEND missing ${name})
    endif()
    if(include_dir)
      unset(CMAKE_REQUIRED_LIBRARIES)
      set(CMAKE_REQUIRED_INCLUDES "${include_dir}")
      check_c_source_compiles("
#include <stddef.h>
#include <cgi_response.h>
_Static_assert(__builtin_types_compatible_p(__typeof__(&${name}), ${type}),
  \"${name}\");
int main(void) { return 0; }"
        GETGROUPS_WRITER_${key}_DECLARES_${name})
      if(NOT GETGROUPS_WRITER_${key}_DECLARES_${name})
        list(APPEND mismatched "${name} as ${type}")
      endif()
    endif()
  endforeach()
  # cgi_response_vprint, which the endpoint doesn't call: the C client of
  # the abi tests uses it where the library has it.
  set(CMAKE_REQUIRED_LIBRARIES "${library}")
  unset(CMAKE_REQUIRED_INCLUDES)
  check_c_source_compiles("
char cgi_response_vprint(void);
int main(void) { return (int)cgi_response_vprint(); }"
    GETGROUPS_WRITER_${key}_EXPORTS_cgi_response_vprint)
  set(getgroups_writer_has_vprint
    ${GETGROUPS_WRITER_${key}_EXPORTS_cgi_response_vprint} PARENT_SCOPE)
  if(missing)
    list(JOIN missing ", " missing)
    message(FATAL_ERROR
      "The platform's libcgihelper (${library}) does not export ${missing}, "
      "which the endpoint calls. It needs cgi_response_print_content_type, "
      "cgi_response_print_content_length, cgi_response_print_crlf and "
      "cgi_response_print with C linkage (docs/firmware.md), or build the "
      "bundled writer with -DGETGROUPS_CGIHELPER=bundled.")
  endif()
  if(mismatched)
    list(JOIN mismatched "; " mismatched)
    message(FATAL_ERROR
      "The platform's header ${include_dir}/cgi_response.h does not declare "
      "${mismatched}, as the endpoint calls it (cgihelper/cgi_response.h). "
      "Build the bundled writer with -DGETGROUPS_CGIHELPER=bundled, or "
      "name the right header's folder with -DCGIHELPER_INCLUDE_DIR.")
  endif()
  if(include_dir)
    message(STATUS "CGI response writer: the four functions exported and "
      "declared as the endpoint calls them (${include_dir}/cgi_response.h)")
  else()
    message(STATUS "CGI response writer: the four functions exported; no "
      "cgi_response.h of the platform's found to compare the declarations "
      "with (-DCGIHELPER_INCLUDE_DIR names its folder)")
  endif()
endfunction()
