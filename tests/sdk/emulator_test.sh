#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# The tests of a build with a vendor's toolchain file, which sets no
# CMAKE_CROSSCOMPILING_EMULATOR (tests/sdk/vendor/toolchain.cmake):
# - configuring takes qemu-aarch64 from PATH with the sysroot, GoogleTest's
#   discovery lists the unit tests at build time, and they pass under it;
# - with no qemu-aarch64 on PATH, configuring stops, saying what to set.
# Usage: emulator_test.sh SOURCE_DIR SYSROOT
set -eu
source=$1 sysroot=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/common.sh"

libdir="$sysroot/usr/lib/aarch64-linux-gnu/pkgconfig:$sysroot/usr/share/pkgconfig"
# configure FOLDER: the vendor's toolchain file with the SDK's pkg-config
# environment, the tests on; the log in FOLDER.log, the status returned.
configure() {
  env PKG_CONFIG_SYSROOT_DIR="$sysroot" PKG_CONFIG_LIBDIR="$libdir" \
    PKG_CONFIG_PATH= VENDOR_SYSROOT="$sysroot" \
    cmake -S "$source" -B "$1" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$here/vendor/toolchain.cmake" \
      -DGETGROUPS_BUILD_BENCH=OFF -DGETGROUPS_WERROR=ON >"$1.log" 2>&1
}

build=$scratch/tests
configure "$build" || { cat "$build.log" >&2 && fail "configure failed"; }
said=$(grep -o "Tests run under [^ ]*qemu-aarch64 -L $sysroot" "$build.log") ||
  fail "no emulator taken: $(cat "$build.log")"
cmake --build "$build" --target reply_test >"$scratch/build.log" 2>&1 ||
  { cat "$scratch/build.log" >&2 && fail "the unit tests did not build"; }
ctest --test-dir "$build" -L unit --output-on-failure >"$scratch/ctest.log" 2>&1 ||
  { cat "$scratch/ctest.log" >&2 && fail "the unit tests failed under the emulator"; }
passed=$(grep -o '100% tests passed, 0 tests failed out of [0-9]*' "$scratch/ctest.log") ||
  fail "no unit test ran: $(cat "$scratch/ctest.log")"
echo "ok: $said; unit tests: $passed"

# PATH with everything of the build machine's but qemu-aarch64.
bin=$scratch/bin
mkdir "$bin"
for dir in $(echo "$PATH" | tr ':' ' '); do
  for tool in "$dir"/*; do
    # An empty or missing folder leaves the pattern as it is.
    [ -e "$tool" ] || continue
    name=${tool##*/}
    case $name in qemu-aarch64*) continue ;; esac
    [ -e "$bin/$name" ] || [ -L "$bin/$name" ] || ln -s "$tool" "$bin/$name"
  done
done
if PATH=$bin configure "$scratch/no-qemu"; then
  fail "configured the tests with no emulator"
fi
said=$(tr -s ' \n' ' ' <"$scratch/no-qemu.log" |
  grep -o "sets no CMAKE_CROSSCOMPILING_EMULATOR and qemu-aarch64 is not on PATH[^.]*\.[^.]*") ||
  fail "refused, but not saying what to set: $(cat "$scratch/no-qemu.log")"
echo "ok: without qemu-aarch64 configuring stops: $said"
