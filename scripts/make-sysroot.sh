#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Assembles a 64-bit Arm sysroot of the kind a vendor SDK ships, from
# Debian's arm64 packages (apt's resolver and download, dpkg-deb -x): the C library,
# kernel headers, GLib, jansson, the C++ runtime's development files and
# GoogleTest, with what they depend on. Cached: the packages are kept beside it, and the sysroot is
# rebuilt only when the package versions or this script change.
# Usage: scripts/make-sysroot.sh DIR   (the sysroot is DIR/root)
# Needs the arm64 architecture in apt's lists (scripts/install-deps.sh).
set -eu
dir=$(mkdir -p "$1" && cd "$1" && pwd)
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/arm64-debs.sh"

# What the builds compile against, with everything those need, as apt
# resolves them for an arm64 machine: the C library's and the kernel's
# headers, GLib, jansson, GoogleTest and the C++ runtime's development
# files of arm64's default C++ compiler (the libstdc++-N-dev that apt
# resolves g++ to; the compiler itself stays out).
cxx_runtime=$(arm64_closure g++ | sed -n 's/^\(libstdc++-[0-9.]*-dev\)_.*/\1/p')
[ "$(echo "$cxx_runtime" | grep -c .)" = 1 ] ||
  { echo "apt resolved arm64's g++ to no one libstdc++-N-dev: '$cxx_runtime'" >&2; exit 1; }
arm64_debs "$dir/debs" libc6-dev "$cxx_runtime" libglib2.0-dev \
  libjansson-dev libgtest-dev
# shellcheck disable=SC2154 # set by arm64_debs
stamp=$(printf '%s\n%s\n' "$debs" "$(cat "$0" "$here/arm64-debs.sh" | sha256sum)")
if [ -f "$dir/stamp" ] && [ "$(cat "$dir/stamp")" = "$stamp" ]; then
  echo "sysroot $dir/root is up to date"
  exit 0
fi

rm -rf "$dir/root" "$dir/stamp"
mkdir -p "$dir/root"
# What dpkg would record of each package, as in a Debian-derived SDK's
# sysroot: its files (var/lib/dpkg/info/PACKAGE.list) and its status entry,
# from which a static build names the package, version and source behind
# each archive it embeds.
info=$dir/root/var/lib/dpkg/info
mkdir -p "$info"
: >"$dir/root/var/lib/dpkg/status"
for file in $debs; do
  dpkg-deb -x "$dir/debs/$file" "$dir/root"
  package=$(dpkg-deb -f "$dir/debs/$file" Package)
  dpkg-deb --fsys-tarfile "$dir/debs/$file" | tar -t |
    sed 's|^\./|/|; s|/$||; /^$/d' >"$info/$package.list"
  { dpkg-deb -f "$dir/debs/$file" Package
    echo "Status: install ok installed"
    dpkg-deb -f "$dir/debs/$file" Architecture Version Source
    echo; } |
    sed '1s/^/Package: /' >>"$dir/root/var/lib/dpkg/status"
done

# A release whose packages ship their files under /usr only (merged /usr)
# leaves /lib, /bin and /sbin to the system's own links: make them, as
# the C library's linker scripts and the loader's path name /lib.
for top in lib bin sbin; do
  [ -e "$dir/root/$top" ] || [ ! -d "$dir/root/usr/$top" ] ||
    ln -s "usr/$top" "$dir/root/$top"
done

# Absolute links point into the build machine: make them relative to the
# sysroot, so the linker and qemu-user find the sysroot's files, not ours.
find "$dir/root" -type l | while read -r link; do
  target=$(readlink "$link")
  case "$target" in
  /*) ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" \
        "$dir/root$target")" "$link" ;;
  esac
done

printf '%s\n' "$stamp" >"$dir/stamp"
echo "sysroot $dir/root: $(echo "$debs" | wc -l) packages," \
  "$(du -sh "$dir/root" | cut -f1)"
