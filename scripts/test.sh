#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs what is needed, then builds with warnings as errors and runs every
# test: for this machine (build/, memcheck included), for 64-bit Arm under
# qemu-user (build-arm64/), with clang's AddressSanitizer and
# UndefinedBehaviorSanitizer (build-sanitize/, with a bounded fuzzer run),
# linked statically (build-static/), and linked against a platform's own
# libcgihelper: natively (build-system/) and for 64-bit Arm through a vendor
# SDK style sysroot (build-sdk/).
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install-deps.sh

jobs=$(nproc)

# configure_and_build DIR [CMAKE_ARGS...]
configure_and_build() {
  dir=$1
  shift
  echo "== $dir"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DGETGROUPS_WERROR=ON "$@"
  cmake --build "$dir" -j "$jobs"
}

# build_and_test DIR [CMAKE_ARGS...]
build_and_test() {
  configure_and_build "$@"
  ctest --test-dir "$1" -j "$jobs" --output-on-failure
}

# platform_writer BUILD_DIR PREFIX [CMAKE_ARGS...]: the stand-in for a
# platform's libcgihelper, installed into PREFIX/lib.
platform_writer() {
  dir=$1 prefix=$2
  shift 2
  cmake -S tests/platform_writer -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir"
  cmake --install "$dir" --prefix "$prefix" >/dev/null
}

build_and_test build
build_and_test build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
build_and_test build-sanitize -DCMAKE_CXX_COMPILER=clang++ \
  -DGETGROUPS_SANITIZE=ON -DGETGROUPS_FUZZ=ON
build_and_test build-static -DGETGROUPS_STATIC=ON

# The platform's writer: only the endpoint's own runs (the web servers of the
# e2e tests don't pass the loader's path on to CGI programs).
platform_writer build-system/platform-writer "$root/build-system/platform"
configure_and_build build-system -DGETGROUPS_CGIHELPER=system \
  -DCMAKE_PREFIX_PATH="$root/build-system/platform"
ctest --test-dir build-system -j "$jobs" --output-on-failure -L 'blackbox|unit'

sysroot="$root/build-sdk/sysroot/root"
scripts/make-sysroot.sh build-sdk/sysroot
sdk="-DCMAKE_TOOLCHAIN_FILE=$root/cmake/aarch64-sysroot.cmake
  -DGETGROUPS_SYSROOT=$sysroot"
# shellcheck disable=SC2086 # $sdk is two arguments
platform_writer build-sdk/platform-writer "$sysroot/usr" $sdk
# shellcheck disable=SC2086
configure_and_build build-sdk -DGETGROUPS_CGIHELPER=system $sdk
ctest --test-dir build-sdk -j "$jobs" --output-on-failure -L 'blackbox|unit'
