# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Cross build for 64-bit Arm Linux on Debian: the crossbuild-essential-arm64
# compilers, libraries installed as :arm64 multiarch packages, and qemu-user
# to run what was built (tests, test discovery).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(triplet aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${triplet}-gcc)
set(CMAKE_CXX_COMPILER ${triplet}-g++)
set(PKG_CONFIG_EXECUTABLE ${triplet}-pkg-config CACHE FILEPATH "")
set(CMAKE_LIBRARY_ARCHITECTURE ${triplet})

# Multiarch libraries live in /usr/lib/aarch64-linux-gnu, outside any
# sysroot: leave the find-root modes at BOTH. With ONLY, pkg-config's
# imported targets can't find the libraries and fall back to bare -l flags.

# The emulator runs programs with the arm64 C library of the multiarch
# libc6:arm64 package (/lib/ld-linux-aarch64.so.1), as an arm64 Debian
# system would. Not "-L /usr/aarch64-linux-gnu": under qemu-user 7.2 the
# cross-toolchain copy of glibc (2.36-8) hangs in every fork().
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
