# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# A cross build's tests run the target's programs through
# CMAKE_CROSSCOMPILING_EMULATOR: GoogleTest's discovery, at build time, and
# every test. Vendor SDKs' toolchain files set none, and without one the
# discovery runs the arm64 executable on the build machine and fails with
# nothing that says why ("Unterminated quoted string" from
# GoogleTestAddTests.cmake). For an aarch64 target on another machine,
# qemu-user's qemu-aarch64 is taken (with the sysroot's loader and
# libraries); for any other, configuring stops, saying what to set.
if(CMAKE_CROSSCOMPILING AND GETGROUPS_BUILD_TESTS
   AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$"
     AND NOT CMAKE_HOST_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    # From PATH, as the SDK's environment script sets it.
    find_program(QEMU_AARCH64_EXECUTABLE NAMES qemu-aarch64 qemu-aarch64-static
      NO_CMAKE_PATH NO_CMAKE_SYSTEM_PATH
      DOC "qemu-user's aarch64 emulator, which runs the tests")
  endif()
  if(QEMU_AARCH64_EXECUTABLE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_AARCH64_EXECUTABLE})
    if(CMAKE_SYSROOT)
      list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -L "${CMAKE_SYSROOT}")
    endif()
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
    message(STATUS "Tests run under ${emulator}: the toolchain file sets no "
      "CMAKE_CROSSCOMPILING_EMULATOR")
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    message(FATAL_ERROR "The tests of this cross build run the "
      "${CMAKE_SYSTEM_PROCESSOR} programs it builds, but the toolchain file "
      "sets no CMAKE_CROSSCOMPILING_EMULATOR and qemu-aarch64 is not on "
      "PATH. Install qemu-user (Debian: apt-get install qemu-user), or "
      "configure with -DCMAKE_CROSSCOMPILING_EMULATOR=\"qemu-aarch64;-L;"
      "<sysroot>\", or without the tests (-DGETGROUPS_BUILD_TESTS=OFF).")
  else()
    message(FATAL_ERROR "The tests of this cross build run the "
      "${CMAKE_SYSTEM_PROCESSOR} programs it builds, but the toolchain file "
      "sets no CMAKE_CROSSCOMPILING_EMULATOR. Configure with "
      "-DCMAKE_CROSSCOMPILING_EMULATOR= naming the emulator (and its "
      "arguments, as a list), or without the tests "
      "(-DGETGROUPS_BUILD_TESTS=OFF).")
  endif()
endif()
