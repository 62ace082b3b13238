#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Two builds of the same sources from folders of different path lengths must
# give byte-identical .debs for the same SOURCE_DATE_EPOCH: no build path and
# no build time in any artefact.
# Usage: reproducible_test.sh SOURCE_DIR [CMAKE_ARGS...]
set -eu
source=$1
shift
. "$(dirname "$0")/common.sh"

# build_deb TREE: a copy of the sources as they stand (committed or not),
# built in TREE/build; prints the path of its .deb.
build_deb() {
  tree=$1
  copy_sources "$tree"
  cmake -S "$tree" -B "$tree/build" -G Ninja -DGETGROUPS_BUILD_TESTS=OFF \
    -DGETGROUPS_BUILD_BENCH=OFF "$@" >/dev/null
  cmake --build "$tree/build" >/dev/null
  cpack --config "$tree/build/CPackConfig.cmake" -G DEB -B "$tree/out" \
    >/dev/null
  ls "$tree"/out/*.deb
}

a=$(build_deb "$scratch/a" "$@")
b=$(build_deb "$scratch/a-folder-with-a-much-longer-name/b" "$@")
if ! cmp "$a" "$b"; then
  for deb in "$a" "$b"; do
    dpkg-deb -c "$deb"
    mkdir -p "$deb.x" && dpkg-deb -x "$deb" "$deb.x"
  done
  diff -r "$a.x" "$b.x" || true
  fail "the two builds differ"
fi
# The assertion names the source file by its path in the tree.
exe="$scratch/a/build/getgroups/getgroups.cgi"
if grep -q "$scratch" "$exe"; then fail "a build path in $exe"; fi
echo "ok: $(basename "$a") identical from both folders" \
  "(SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH, $(sha256sum <"$a" | cut -c1-16))"
