#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# A compiler configured for another sysroot keeps its own C library: with
# Debian's aarch64-linux-gnu-g++ as the SDK's compiler (the template's
# GETGROUPS_TOOLCHAIN_PREFIX) and the sysroot given, the headers and libc
# it takes are /usr/aarch64-linux-gnu's, which no command line shows.
# Configuring must refuse that, naming the C library it took.
# Usage: foreign_compiler_test.sh SOURCE_DIR SYSROOT CROSS_GXX
set -eu
source=$1 sysroot=$2 gxx=$3
. "$(dirname "$0")/../support/common.sh"

prefix=${gxx%g++}
if cmake -S "$source" -B "$scratch/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$source/cmake/aarch64-sysroot.cmake" \
  -DGETGROUPS_SYSROOT="$sysroot" -DGETGROUPS_TOOLCHAIN_PREFIX="$prefix" \
  -DGETGROUPS_BUILD_TESTS=OFF >"$scratch/configure.log" 2>&1; then
  fail "configured with $gxx, which takes its own C library: $(grep -m3 'libc' "$scratch/build/build.ninja")"
fi
grep -q "took headers or libraries from" "$scratch/configure.log" ||
  fail "refused, but not for what the compiler took: $(cat "$scratch/configure.log")"
said=$(tr -s ' \n' ' ' <"$scratch/configure.log" | grep -o '[^ ]*/libc\.so\.6' | head -n 1) ||
  fail "refused without naming the C library: $(cat "$scratch/configure.log")"
case $said in
"$sysroot"/*) fail "named the sysroot's own C library: $said" ;;
esac
echo "ok: $gxx against $sysroot refused, naming $said"
