#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# The firmware integrator's path against a sysroot as vendors ship them: no
# GoogleTest, and a libcgihelper with the four functions the endpoint calls
# and its own cgi_response.h (tests/sdk/vendor/). Made from the test
# sysroot: copied, GoogleTest and the stand-in writer taken out.
# - docs/firmware.md's commands (Release, tests off, the template toolchain
#   file) build the endpoint and stage it alone; run under the emulator it
#   gives the exact reply, and so it does stripped (cmake --install --strip,
#   with the target's strip);
# - an SDK-style toolchain file without the SDK's PKG_CONFIG_* environment
#   is refused, as pkg-config then gives the build machine's GLib headers,
#   so is one with PKG_CONFIG_SYSROOT_DIR alone, and it configures with the
#   whole environment;
# - a library that lacks a function, and a header that declares one with
#   another type, are refused, naming the function; one whose own
#   dependency is missing, as a link failure, with the linker's line.
# Usage: vendor_flow_test.sh SOURCE_DIR SYSROOT
set -eu
source=$1 test_sysroot=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/common.sh"
. "$here/stripped.sh"

sysroot=$scratch/sysroot
cp -a "$test_sysroot" "$sysroot"
find "$sysroot" \( -name 'libgtest*' -o -name 'libgmock*' -o -name 'GTest' \
  -o -name 'libcgihelper*' -o -name cgi_response.h \) -prune \
  -exec rm -rf {} + 2>/dev/null || true
rm -rf "$sysroot/usr/include/gtest" "$sysroot/usr/include/gmock"
[ -z "$(find "$sysroot" -name 'libgtest*' -o -name 'libcgihelper*')" ] ||
  fail "GoogleTest or a writer left in the vendor sysroot"

# writer [CFLAGS...]: the vendor's libcgihelper.so.1 and header, into the
# sysroot's /usr.
writer() {
  mkdir -p "$sysroot/usr/lib" "$sysroot/usr/include"
  cp "$here/vendor/cgi_response.h" "$sysroot/usr/include/"
  clang --target=aarch64-linux-gnu --sysroot="$sysroot" -O2 -fPIC -shared \
    -Wall -Werror -Wl,-soname,libcgihelper.so.1 "$@" \
    -o "$sysroot/usr/lib/libcgihelper.so.1" "$here/vendor/cgihelper.c" ||
    fail "the vendor writer did not build"
  ln -sf libcgihelper.so.1 "$sysroot/usr/lib/libcgihelper.so"
}

# configure FOLDER ARGS...: the log in FOLDER.log, the status returned.
configure() {
  folder=$1
  shift
  cmake -S "$source" -B "$folder" -G Ninja "$@" >"$folder.log" 2>&1
}

template="-DCMAKE_TOOLCHAIN_FILE=$source/cmake/aarch64-sysroot.cmake
  -DGETGROUPS_SYSROOT=$sysroot -DCMAKE_BUILD_TYPE=Release
  -DGETGROUPS_CGIHELPER=system -DGETGROUPS_BUILD_TESTS=OFF"

writer
data=$scratch/data.conf
printf '[general]\nkey=1\n[network]\n' >"$data"
# shellcheck disable=SC2086 # one word per argument
configure "$scratch/fw" $template -DGETGROUPS_DATA_FILE="$data" ||
  { cat "$scratch/fw.log" >&2 && fail "the template configure failed"; }
grep -q "four functions exported and declared" "$scratch/fw.log" ||
  fail "configure did not check the writer: $(cat "$scratch/fw.log")"
cmake --build "$scratch/fw" >"$scratch/build.log" 2>&1 ||
  { cat "$scratch/build.log" >&2 && fail "the template build failed"; }
DESTDIR="$scratch/image" cmake --install "$scratch/fw" --prefix /usr \
  --component endpoint >/dev/null
staged=$(cd "$scratch/image" && find . -type f)
[ "$staged" = ./usr/lib/cgi-bin/getgroups.cgi ] || fail "staged: $staged"
body='{"Status": 0, "Groups": ["general", "network"]}'
expected=$(printf 'Content-Type: application/json\r\nContent-Length: %s\r\n\r\n%s' \
  "${#body}" "$body" | od -c)
actual=$(REQUEST_METHOD=GET qemu-aarch64 -L "$sysroot" \
  "$scratch/image/usr/lib/cgi-bin/getgroups.cgi" | od -c)
[ "$actual" = "$expected" ] || fail "the staged endpoint said:
$actual"
echo "ok: the template flow builds against the vendor sysroot, stages the" \
  "endpoint alone, which gives the exact reply"
# Stripped with the target's strip: still an arm64 executable, without its
# symbol table, with the same reply.
stripped=$(strip_endpoint "$scratch/fw" "$scratch/stripped")
actual=$(REQUEST_METHOD=GET qemu-aarch64 -L "$sysroot" "$stripped" | od -c)
[ "$actual" = "$expected" ] || fail "the stripped endpoint said:
$actual"
echo "ok: cmake --install --strip gives an arm64 endpoint without symbols" \
  "that gives the exact reply"

# The tests that apply without GoogleTest, as docs/firmware.md runs them:
# the executable's checks, the writer's C ABI against the four-function
# library, the hardening, the sysroot's paths, the same bytes from two
# folders.
configure "$scratch/fw-tests" \
  -DCMAKE_TOOLCHAIN_FILE="$source/cmake/aarch64-sysroot.cmake" \
  -DGETGROUPS_SYSROOT="$sysroot" -DGETGROUPS_CGIHELPER=system ||
  { cat "$scratch/fw-tests.log" >&2 && fail "the test build's configure failed"; }
grep -q "GoogleTest (for aarch64) was not found" "$scratch/fw-tests.log" ||
  fail "no word of the GoogleTest suites left out: $(cat "$scratch/fw-tests.log")"
cmake --build "$scratch/fw-tests" >"$scratch/build.log" 2>&1 ||
  { cat "$scratch/build.log" >&2 && fail "the test build failed"; }
ctest --test-dir "$scratch/fw-tests" -L 'blackbox|abi|hardening|reproducible' \
  --output-on-failure >"$scratch/ctest.log" 2>&1 ||
  { cat "$scratch/ctest.log" >&2 && fail "the tests failed against the vendor sysroot"; }
echo "ok: against the vendor sysroot:" "$(grep 'tests passed' "$scratch/ctest.log")"

# An SDK's toolchain file, without and with the SDK's environment.
vendor="-DCMAKE_TOOLCHAIN_FILE=$here/vendor/toolchain.cmake
  -DGETGROUPS_CGIHELPER=system -DGETGROUPS_BUILD_TESTS=OFF"
# shellcheck disable=SC2016 # $1, $2 and $3 are the inner shell's
if env -u PKG_CONFIG_LIBDIR -u PKG_CONFIG_PATH -u PKG_CONFIG_SYSROOT_DIR \
  VENDOR_SYSROOT="$sysroot" sh -c 'cmake -S "$1" -B "$2" -G Ninja $3 \
    >"$2.log" 2>&1' - "$source" "$scratch/leak" "$vendor"; then
  fail "configured against the build machine's GLib: $(grep -m3 glib-2.0 "$scratch/leak/build.ninja")"
fi
said=$(tr -s ' \n' ' ' <"$scratch/leak.log" |
  grep -o "paths outside it: /usr/include/glib-2.0 [^ ]*") ||
  fail "refused, but not naming the host's GLib headers: $(cat "$scratch/leak.log")"
echo "ok: an SDK toolchain file without the SDK's pkg-config setup is refused:" \
  "$said"
# firmware.md quotes that refusal: its first line as cmake prints it.
quoted=$(grep -m1 '^CMake Error at cmake/sysroot_paths\.cmake:' "$source/docs/firmware.md") ||
  fail "docs/firmware.md quotes no refusal of cmake/sysroot_paths.cmake"
grep -qxF "$quoted" "$scratch/leak.log" ||
  fail "docs/firmware.md quotes '$quoted', cmake printed: $(grep -m1 '^CMake Error' "$scratch/leak.log")"
# Half the environment: PKG_CONFIG_SYSROOT_DIR alone gives the build
# machine's paths behind the sysroot's, which the check above lets by.
# shellcheck disable=SC2016 # $1, $2 and $3 are the inner shell's
if env -u PKG_CONFIG_LIBDIR -u PKG_CONFIG_PATH PKG_CONFIG_SYSROOT_DIR="$sysroot" \
  VENDOR_SYSROOT="$sysroot" sh -c 'cmake -S "$1" -B "$2" -G Ninja $3 \
    >"$2.log" 2>&1' - "$source" "$scratch/half" "$vendor"; then
  fail "configured with PKG_CONFIG_SYSROOT_DIR alone"
fi
said=$(tr -s ' \n' ' ' <"$scratch/half.log" |
  grep -o "PKG_CONFIG_SYSROOT_DIR is set ([^)]*), but neither PKG_CONFIG_LIBDIR nor PKG_CONFIG_PATH names a folder in the sysroot.*doesn't have: [^ ]*/usr/lib/[^ ]*-linux-gnu/glib-2.0/include") ||
  fail "refused, but not naming the half-set environment: $(cat "$scratch/half.log")"
echo "ok: PKG_CONFIG_SYSROOT_DIR without PKG_CONFIG_LIBDIR is refused: $said"
libdir="$sysroot/usr/lib/aarch64-linux-gnu/pkgconfig:$sysroot/usr/share/pkgconfig"
# shellcheck disable=SC2016 # $1, $2 and $3 are the inner shell's
env PKG_CONFIG_SYSROOT_DIR="$sysroot" PKG_CONFIG_LIBDIR="$libdir" \
  VENDOR_SYSROOT="$sysroot" sh -c 'cmake -S "$1" -B "$2" -G Ninja $3 \
    >"$2.log" 2>&1' - "$source" "$scratch/sdk-env" "$vendor" ||
  fail "the SDK's environment did not configure: $(cat "$scratch/sdk-env.log")"
echo "ok: with the SDK's environment the same toolchain file configures"

# A library or header that doesn't match, each refused by name.
writer -DWITHOUT_CRLF
# shellcheck disable=SC2086 # one word per argument
! configure "$scratch/three" $template || fail "configured with three functions"
tr -s ' \n' ' ' <"$scratch/three.log" |
  grep -q "does not export cgi_response_print_crlf," ||
  fail "refused, not naming the missing function: $(cat "$scratch/three.log")"
echo "ok: a libcgihelper without cgi_response_print_crlf is refused, by name"
# A writer that exports all four but needs a library the sysroot lacks: a
# link failure, said as one, with the linker's line.
mkdir "$scratch/dep"
echo 'int vendor_dep(void) { return 0; }' >"$scratch/dep/dep.c"
clang --target=aarch64-linux-gnu --sysroot="$sysroot" -fPIC -shared \
  -Wl,-soname,libvendordep.so.1 -o "$scratch/dep/libvendordep.so" \
  "$scratch/dep/dep.c" || fail "the writer's dependency did not build"
printf '%s\n' 'int vendor_dep(void);' \
  'int vendor_dep_user(void) { return vendor_dep(); }' >"$scratch/dep/user.c"
writer "$scratch/dep/user.c" -L"$scratch/dep" -lvendordep
# shellcheck disable=SC2086 # one word per argument
! configure "$scratch/dep-missing" $template ||
  fail "configured with a writer whose dependency is missing"
flat=$(tr -s ' \n' ' ' <"$scratch/dep-missing.log")
case $flat in
*"does not export"*) fail "a link failure reported as missing functions: $flat" ;;
esac
said=$(echo "$flat" | grep -o "does not link.*The linker said: [^:]*ld[^:]*: [^)]*)") ||
  fail "refused, but not as a link failure with the linker's line: $flat"
echo "ok: a libcgihelper whose own dependency is missing is refused as such: $said"
writer
sed -i 's/print_content_length(size_t length)/print_content_length(unsigned length)/' \
  "$sysroot/usr/include/cgi_response.h"
# shellcheck disable=SC2086 # one word per argument
! configure "$scratch/header" $template || fail "configured with another prototype"
tr -s ' \n' ' ' <"$scratch/header.log" |
  grep -q "does not declare cgi_response_print_content_length as int (\*)(size_t)" ||
  fail "refused, not naming the prototype: $(cat "$scratch/header.log")"
echo "ok: a header declaring cgi_response_print_content_length otherwise is refused, by name"
