# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Every GETGROUPS_ option, the combinations that can't build (refused here,
# with what to do instead), and the conditions the suites and the benchmark
# apply under, computed once.
include(CMakeDependentOption)

# PROJECT_IS_TOP_LEVEL, which needs CMake 3.21; SDKs may have 3.20.
set(getgroups_top_level OFF)
if(CMAKE_SOURCE_DIR STREQUAL PROJECT_SOURCE_DIR)
  set(getgroups_top_level ON)
endif()

set(GETGROUPS_DATA_FILE "/etc/quillbay/data.conf" CACHE STRING
  "Data file the endpoint reads, an absolute path; compiled in, nothing at run time changes it")
set(GETGROUPS_CGI_DIR lib/cgi-bin CACHE STRING
  "Where the endpoint is installed: relative to the prefix, or absolute")
set(GETGROUPS_CGIHELPER bundled CACHE STRING
  "CGI response writer: bundled (built here) or system (the platform's libcgihelper)")
set_property(CACHE GETGROUPS_CGIHELPER PROPERTY STRINGS bundled system)
option(GETGROUPS_STATIC
  "Link the endpoint statically: GLib, its dependencies, jansson and libc" OFF)
option(GETGROUPS_HARDEN "Build with the distribution's hardening flags" ON)
option(GETGROUPS_WERROR "Treat compiler warnings as errors" OFF)
option(GETGROUPS_SANITIZE
  "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(GETGROUPS_FUZZ "Build the libFuzzer target (clang++, sanitized)" OFF)
set(GETGROUPS_FUZZ_SECONDS 60 CACHE STRING
  "How long the fuzz test runs the fuzzer")
# A project that adds this one as a subfolder gets the endpoint alone.
option(GETGROUPS_BUILD_TESTS "Build the tests" ${getgroups_top_level})
# The benchmark shares the tests' web servers; a deploy build has neither.
cmake_dependent_option(GETGROUPS_BUILD_BENCH
  "Build the benchmark (native builds without sanitizers)"
  ${getgroups_top_level} "GETGROUPS_BUILD_TESTS" OFF)
# The tested presets turn this on, so that a build that says it ran every
# suite did: a tool a suite needs that is missing stops the configure,
# naming the Debian package to install. Off, as in an ad-hoc build, such a
# suite is left out and a warning says so.
option(GETGROUPS_REQUIRE_TOOLS
  "Stop configuring when a tool the tests need is missing (else leave those tests out, with a warning)"
  OFF)

# Values and combinations that would configure and then fail to build or
# link, or build an endpoint that reads the wrong file.
if(NOT IS_ABSOLUTE "${GETGROUPS_DATA_FILE}")
  message(FATAL_ERROR
    "GETGROUPS_DATA_FILE is \"${GETGROUPS_DATA_FILE}\", which is not an "
    "absolute path: the endpoint would look for it in whatever folder the web "
    "server starts it in. Give the whole path, as in "
    "-DGETGROUPS_DATA_FILE=/etc/quillbay/data.conf.")
endif()
if(NOT GETGROUPS_CGIHELPER MATCHES "^(bundled|system)$")
  message(FATAL_ERROR
    "GETGROUPS_CGIHELPER is \"${GETGROUPS_CGIHELPER}\"; use bundled or system")
endif()
if(GETGROUPS_STATIC AND (GETGROUPS_SANITIZE OR GETGROUPS_FUZZ))
  message(FATAL_ERROR
    "GETGROUPS_STATIC=ON can't be combined with GETGROUPS_SANITIZE or "
    "GETGROUPS_FUZZ: the sanitizers' runtime can't be linked statically. "
    "Turn one of them off.")
endif()
if(GETGROUPS_STATIC AND GETGROUPS_CGIHELPER STREQUAL "system"
   AND NOT CGIHELPER_LIBRARY MATCHES "\\.a$")
  message(FATAL_ERROR
    "GETGROUPS_STATIC=ON with GETGROUPS_CGIHELPER=system: a static "
    "executable can't link the platform's shared libcgihelper. Build with "
    "-DGETGROUPS_STATIC=OFF, or with -DGETGROUPS_CGIHELPER=bundled, or name "
    "the platform's static archive with -DCGIHELPER_LIBRARY=/path/to/"
    "libcgihelper.a.")
endif()
if(GETGROUPS_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR
    "GETGROUPS_FUZZ=ON needs libFuzzer, which comes with clang: configure "
    "with -DCMAKE_CXX_COMPILER=clang++ (the sanitize preset does).")
endif()

# Where each suite applies.
set(getgroups_sanitized OFF)
if(GETGROUPS_SANITIZE OR GETGROUPS_FUZZ)
  set(getgroups_sanitized ON)
endif()
set(getgroups_bundled_writer OFF)
if(GETGROUPS_CGIHELPER STREQUAL "bundled")
  set(getgroups_bundled_writer ON)
endif()
set(getgroups_sysroot OFF)
if(CMAKE_SYSROOT)
  set(getgroups_sysroot ON)
endif()
set(getgroups_native ON)
if(CMAKE_CROSSCOMPILING)
  set(getgroups_native OFF)
endif()
# The sanitizers check what fortification would; the two don't mix.
set(getgroups_hardened ${GETGROUPS_HARDEN})
if(getgroups_sanitized)
  set(getgroups_hardened OFF)
endif()
# valgrind runs neither emulated code, nor the sanitizers' runtime, nor a
# static executable, whose malloc it can't replace.
set(getgroups_valgrind_applies OFF)
if(getgroups_native AND NOT getgroups_sanitized AND NOT GETGROUPS_STATIC)
  set(getgroups_valgrind_applies ON)
endif()
# The suites about what surrounds the endpoint (Apache under each MPM, the
# e2e loads, every path of the package test) run in the reference build:
# native, unsanitized and linked as Debian links it. A build that differs
# only in how the endpoint is built (emulated, sanitized, static) runs
# every exact-reply case behind every server kind instead; there the
# servers' own behaviour is the same, and under qemu a 2,000-request load
# alone takes minutes.
set(getgroups_server_matrix OFF)
if(getgroups_native AND NOT getgroups_sanitized AND NOT GETGROUPS_STATIC)
  set(getgroups_server_matrix ON)
endif()
# The checks of the sources alone (the shell scripts' and the API
# document's lint, the licences, the table of Debian releases, the
# configure refusals, the changelog's version) give every build of a
# machine the same result, with the same tools: they run in the reference
# build alone, which asks for their tools.
set(getgroups_source_checks OFF)
if(getgroups_server_matrix AND getgroups_bundled_writer AND NOT getgroups_sysroot)
  set(getgroups_source_checks ON)
endif()
# Our own .deb: the bundled writer (the platform's belongs to the image, not
# to our package) and a build that is not an SDK's.
set(getgroups_own_package OFF)
if(getgroups_bundled_writer AND NOT getgroups_sysroot)
  set(getgroups_own_package ON)
endif()
# The whole arm64 system boots the package that the multiarch cross build
# makes; it needs the package's shared libraries.
set(getgroups_arm64_system OFF)
if(NOT getgroups_native AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64"
   AND getgroups_own_package AND NOT GETGROUPS_STATIC)
  set(getgroups_arm64_system ON)
endif()
# Timings of emulated or sanitized code would say nothing; the static floor
# program links the bundled writer.
set(getgroups_bench_applies OFF)
if(GETGROUPS_BUILD_BENCH AND getgroups_native AND getgroups_bundled_writer
   AND NOT getgroups_sanitized)
  set(getgroups_bench_applies ON)
endif()
