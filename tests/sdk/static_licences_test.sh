#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# The static endpoint built through a Debian-derived sysroot (a copy of the
# test sysroot, with the template toolchain file and the bundled writer, as
# a static executable can't link the platform's shared one):
# - its copyright file (component doc) has a stanza for every package of the
#   sysroot whose archive the link map shows, glibc, GLib, jansson and GCC's
#   runtime among them, each with the text of its licence, as the sysroot's
#   own copyright files give them;
# - the relink component's objects and link line link the same endpoint;
# - cmake --install --strip strips it with the target's strip;
# - with one copyright file taken out of the sysroot, the build stops,
#   naming the archives and the file missing.
# Usage: static_licences_test.sh SOURCE_DIR SYSROOT
set -eu
source=$1 test_sysroot=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/common.sh"
. "$here/stripped.sh"

sysroot=$scratch/sysroot
cp -a "$test_sysroot" "$sysroot"
build=$scratch/static
cmake -S "$source" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$source/cmake/aarch64-sysroot.cmake" \
  -DGETGROUPS_SYSROOT="$sysroot" -DCMAKE_BUILD_TYPE=Release \
  -DGETGROUPS_STATIC=ON -DGETGROUPS_CGIHELPER=bundled \
  -DGETGROUPS_BUILD_TESTS=OFF -DGETGROUPS_WERROR=ON >"$scratch/configure.log" 2>&1 ||
  { cat "$scratch/configure.log" >&2 && fail "the static sysroot configure failed"; }
cmake --build "$build" >"$scratch/build.log" 2>&1 ||
  { cat "$scratch/build.log" >&2 && fail "the static sysroot build failed"; }
DESTDIR="$scratch/image" cmake --install "$build" --prefix /usr >/dev/null
copyright=$scratch/image/usr/share/doc/getgroups/copyright
sh "$here/../licences/static_copyright_test.sh" "$build/getgroups/getgroups.map" \
  "$build" "$build" "$copyright" "$sysroot" glibc glib2.0 jansson 'gcc-[0-9]*'

# The relink component: the objects and the link line, which relinks the
# same executable, byte for byte, from those files alone.
DESTDIR="$scratch/relink" cmake --install "$build" --prefix /usr \
  --component relink >"$scratch/relink.log" 2>&1 ||
  { cat "$scratch/relink.log" >&2 && fail "installing the relink component failed"; }
relink=$scratch/relink/usr/share/getgroups/relink
staged=$(cd "$relink" && find . -type f | sort | xargs)
[ "$staged" = "./libcgihelper.a ./libgetgroups_reply.a ./link.sh ./main.cpp.o" ] ||
  fail "the relink component staged: $staged"
sh "$relink/link.sh" >"$scratch/relinked.log" 2>&1 ||
  { cat "$scratch/relinked.log" >&2 && fail "link.sh did not link"; }
cmp "$relink/getgroups.cgi" "$build/getgroups/getgroups.cgi" ||
  fail "link.sh linked another executable than the build's"
echo "ok: the relink component's link.sh links the same endpoint again"

# Stripped with the target's strip (llvm-strip 14, which CMake would take
# for clang, can't strip a static executable): an arm64 executable without
# its symbol table that still answers under the emulator.
stripped=$(strip_endpoint "$build" "$scratch/stripped")
head=$(REQUEST_METHOD=GET qemu-aarch64 "$stripped" | head -1 | od -c)
[ "$head" = "$(printf 'Content-Type: application/json\r\n' | od -c)" ] ||
  fail "the stripped endpoint said: $head"
echo "ok: the stripped static endpoint is an arm64 executable without symbols, and answers"

# One package's copyright file gone: the one that owns libjansson.a.
list=$(grep -lx '.*/libjansson\.a' "$sysroot"/var/lib/dpkg/info/*.list) ||
  fail "no package of the sysroot owns libjansson.a"
package=$(basename "$list" .list)
package=${package%%:*}
rm "$sysroot/usr/share/doc/$package/copyright"
rm -f "$build/copyright"
! cmake --build "$build" >"$scratch/missing.log" 2>&1 ||
  fail "built a copyright file without $package's: $(cat "$scratch/missing.log")"
said=$(tr -s ' \n' ' ' <"$scratch/missing.log" |
  grep -o "[^ ]*/libjansson\.a (package $package): no [^ ]*/usr/share/doc/$package/copyright") ||
  fail "stopped, but not naming $package's copyright file: $(cat "$scratch/missing.log")"
echo "ok: without $package's copyright file the build stops: $said"
