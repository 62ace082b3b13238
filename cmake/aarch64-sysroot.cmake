# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Template of a vendor SDK's toolchain file (as Yocto and Buildroot make
# them) for 64-bit Arm Linux: compilers and libraries from one sysroot, and
# nothing of the build machine's own libraries. Give the sysroot with
#   -DGETGROUPS_SYSROOT=/path/to/sysroot   (or the environment variable)
# For an SDK's own GCC, configured for that sysroot, give its prefix:
#   -DGETGROUPS_TOOLCHAIN_PREFIX=/opt/sdk/bin/aarch64-poky-linux-
# Without one, clang targets aarch64-linux-gnu and takes headers, the C and
# C++ runtimes and GCC's support files from the sysroot alone (Debian's
# aarch64-linux-gnu-gcc would add its own copy of glibc ahead of it); it
# links with the aarch64-linux-gnu-ld found on PATH.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

if(NOT GETGROUPS_SYSROOT AND DEFINED ENV{GETGROUPS_SYSROOT})
  set(GETGROUPS_SYSROOT "$ENV{GETGROUPS_SYSROOT}")
endif()
if(NOT GETGROUPS_SYSROOT)
  message(FATAL_ERROR "Set GETGROUPS_SYSROOT to the SDK's sysroot")
endif()
# try_compile projects read this file again: hand the settings on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES
  GETGROUPS_SYSROOT GETGROUPS_TOOLCHAIN_PREFIX)

set(CMAKE_SYSROOT "${GETGROUPS_SYSROOT}")
if(GETGROUPS_TOOLCHAIN_PREFIX)
  set(CMAKE_C_COMPILER ${GETGROUPS_TOOLCHAIN_PREFIX}gcc)
  set(CMAKE_CXX_COMPILER ${GETGROUPS_TOOLCHAIN_PREFIX}g++)
else()
  set(CMAKE_C_COMPILER clang)
  set(CMAKE_CXX_COMPILER clang++)
  set(CMAKE_C_COMPILER_TARGET aarch64-linux-gnu)
  set(CMAKE_CXX_COMPILER_TARGET aarch64-linux-gnu)
endif()

# cmake --install --strip strips with CMAKE_STRIP, which CMake would take
# from the build machine (its own strip, which can't read an arm64
# executable) where the compiler's name has no target prefix, as clang's
# hasn't: the target's strip, the SDK's or the arm64 binutils'.
if(GETGROUPS_TOOLCHAIN_PREFIX)
  set(CMAKE_STRIP ${GETGROUPS_TOOLCHAIN_PREFIX}strip CACHE FILEPATH
    "The target's strip")
else()
  find_program(CMAKE_STRIP aarch64-linux-gnu-strip DOC "The target's strip")
  if(NOT CMAKE_STRIP)
    message(FATAL_ERROR "aarch64-linux-gnu-strip, which strips the arm64 "
      "endpoint (cmake --install --strip), is not on PATH: install "
      "binutils-aarch64-linux-gnu, or give the SDK's GCC with "
      "GETGROUPS_TOOLCHAIN_PREFIX")
  endif()
endif()

# Libraries, headers and packages from the sysroot only; programs (the
# compilers, pkg-config) from the build machine.
set(CMAKE_FIND_ROOT_PATH "${CMAKE_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only the sysroot's .pc files and prefixes what they say.
set(PKG_CONFIG_EXECUTABLE pkg-config CACHE FILEPATH "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${CMAKE_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR}
  "${CMAKE_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${CMAKE_SYSROOT}/usr/lib/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Tests run the target's programs with the sysroot's loader and libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L "${CMAKE_SYSROOT}")
