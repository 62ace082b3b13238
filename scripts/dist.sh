#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# The artefacts of one commit, into OUT:
#   getgroups-VERSION.tar.gz   the commit's tree (git archive, gzip -n): the
#                              same commit gives the same bytes with the
#                              same git and gzip, which is why
#                              scripts/release.sh runs this in a clean
#                              Debian 12 root
#   getgroups_VERSION_amd64.deb, getgroups_VERSION_arm64.deb
#                              built from that tarball, unpacked in a fresh
#                              folder, with no network (unshare -n where it
#                              can), so that the tarball is known to build
#                              offline: by dpkg-buildpackage from the
#                              source package below, as Debian builds it
#                              (without its tests, which the tree's CI
#                              runs; arm64 cross-built, -aarm64
#                              -Pcross,nocheck), or where the commit has
#                              no debian/ (1.0.0, 1.1.0), with the README's
#                              CMake and CPack commands
#   getgroups-VERSION-recipes/ the Yocto layer and the Buildroot package
#                              for that tarball (scripts/recipes.sh): its
#                              version and sha256 filled in
#   getgroups_VERSION.dsc, getgroups_VERSION.tar.xz
#                              the Debian source package (native: the
#                              same tree), where the commit has debian/:
#                              dpkg-source's tarball takes its times from
#                              SOURCE_DATE_EPOCH, its order and owners
#                              from nothing of this machine's
# Timestamps come from the commit (SOURCE_DATE_EPOCH). Needs git, cmake,
# the serve set's compilers and libraries, file and dpkg-dev, debhelper,
# dh-apache2, ninja-build and pkgconf, and for arm64
# crossbuild-essential-arm64 with libglib2.0-dev:arm64 and
# libjansson-dev:arm64.
# --source makes the tarball and the recipes alone (tests/sdk/
# recipes_test.sh checks the recipes against that tarball).
# Usage: scripts/dist.sh [--commit REV] [--source] OUT
set -eu

commit=HEAD source_only=""
while [ $# -gt 1 ]; do
  case $1 in
  --commit) commit=${2:?} && shift 2 ;;
  --source) source_only=yes && shift ;;
  *) break ;;
  esac
done
[ $# -eq 1 ] || {
  echo "usage: $0 [--commit REV] [--source] OUT" >&2
  exit 2
}
out=$1
repo=$(cd "$(dirname "$0")/.." && pwd)
sha=$(git -C "$repo" rev-parse --verify "$commit^{commit}")
version=$(git -C "$repo" show "$sha:CMakeLists.txt" |
  sed -n '/^project(getgroups/,/)/s/^ *VERSION \([0-9.]*\)$/\1/p')
[ -n "$version" ] || {
  echo "dist: no VERSION in $sha's CMakeLists.txt" >&2
  exit 1
}
SOURCE_DATE_EPOCH=$(git -C "$repo" log -1 --format=%ct "$sha")
export SOURCE_DATE_EPOCH
mkdir -p "$out"
out=$(cd "$out" && pwd)
tarball=$out/getgroups-$version.tar.gz

git -C "$repo" archive --format=tar --prefix="getgroups-$version/" "$sha" |
  gzip -9n >"$tarball"
echo "dist: $tarball"
# A commit from before the recipes has no templates to fill in.
if git -C "$repo" cat-file -e "$sha:recipes" 2>/dev/null; then
  "$repo/scripts/recipes.sh" "$tarball" "$out"
fi
[ -z "$source_only" ] || exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tar -C "$work" -xzf "$tarball"
src=$work/getgroups-$version

# No network while building: what the tarball lacks can't be fetched.
offline=
if unshare -n true 2>/dev/null; then offline="unshare -n"; fi
[ -n "$offline" ] || echo "dist: no network namespace here; building with the network"

# build NAME CMAKE-ARG...: the README's build commands, then cpack.
build() {
  name=$1
  shift
  # shellcheck disable=SC2016 # expanded by the inner shell
  (cd "$src" && $offline sh -ec '
    cmake -S . -B "build-$0" -DCMAKE_BUILD_TYPE=Release -DGETGROUPS_BUILD_TESTS=OFF "$@" >/dev/null
    cmake --build "build-$0" >/dev/null
    cd "build-$0" && cpack -G DEB >/dev/null' "$name" "$@")
  cp "$src/build-$name"/getgroups_*.deb "$out/"
}
# debian_build ARCH DPKG-BUILDPACKAGE-ARG...: the source package built in
# a copy of the tree of its own, getgroups_VERSION_ARCH.deb taken (the
# debug symbols' package is not published).
debian_build() {
  arch=$1
  shift
  mkdir "$work/deb-$arch"
  cp -a "$src" "$work/deb-$arch/"
  (cd "$work/deb-$arch/getgroups-$version" &&
    DEB_BUILD_OPTIONS=nocheck $offline dpkg-buildpackage -b -us -uc "$@") \
    >"$work/deb-$arch.log" 2>&1 || {
    tail -n 20 "$work/deb-$arch.log" >&2
    echo "dist: dpkg-buildpackage for $arch failed" >&2
    exit 1
  }
  cp "$work/deb-$arch/getgroups_${version}_$arch.deb" "$out/"
}
if [ -f "$src/debian/source/format" ]; then
  (cd "$work" && dpkg-source --build "getgroups-$version" >/dev/null) || {
    echo "dist: dpkg-source could not build the source package" >&2
    exit 1
  }
  for file in "$work"/getgroups_*; do
    cp "$file" "$out/"
    echo "dist: $out/$(basename "$file")"
  done
  debian_build "$(dpkg --print-architecture)" -Pnocheck
  debian_build arm64 -aarm64 -Pcross,nocheck
else
  build amd64
  build arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
fi
for deb in "$out"/getgroups_"$version"_*.deb; do echo "dist: $deb"; done
