#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Assembles a 64-bit Arm sysroot of the kind a vendor SDK ships, from
# Debian's arm64 packages (apt-get download, dpkg-deb -x): the C library,
# kernel headers, GLib, jansson, the C++ runtime's development files and
# GoogleTest, with what they depend on. Cached: the packages are kept beside it, and the sysroot is
# rebuilt only when the package versions or this script change.
# Usage: scripts/make-sysroot.sh DIR   (the sysroot is DIR/root)
# Needs the arm64 architecture in apt's lists (scripts/install-deps.sh).
set -eu
dir=$(mkdir -p "$1" && cd "$1" && pwd)
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/arm64-debs.sh"

# What the builds compile against, with the libraries and development files
# those need, as this release's archive resolves them for arm64: the C
# library's and the kernel's headers, the C++ runtime of arm64's default
# C++ compiler, GLib, jansson and GoogleTest. The C++ runtime's development
# files are what arm64's g++ depends on, through the packages of that
# compiler (g++-N, g++-N-TRIPLET) until one is found.
cxx=g++:arm64 cxx_runtime=
while [ -n "$cxx" ] && [ -z "$cxx_runtime" ]; do
  # shellcheck disable=SC2086 # one word per package
  found=$(arm64_depends $cxx | cut -d' ' -f1)
  cxx_runtime=$(echo "$found" | grep '^libstdc++-[0-9.]*-dev:arm64$' | head -n 1)
  cxx=$(echo "$found" | grep '^g++-' || true)
done
[ -n "$cxx_runtime" ] || { echo "no C++ runtime found for arm64's g++" >&2; exit 1; }
packages=$(arm64_closure "libs libdevel" libc6-dev:arm64 "$cxx_runtime" \
  libglib2.0-dev:arm64 libjansson-dev:arm64 libgtest-dev:arm64)
kernel_headers=$(arm64_depends libc6-dev:arm64 |
  sed -n 's/^\(linux-libc-dev[^ ]*\) .*/\1/p')
[ -n "$kernel_headers" ] || { echo "no kernel headers for arm64" >&2; exit 1; }
# shellcheck disable=SC2086 # one word per package
arm64_debs "$dir/debs" $packages $kernel_headers
stamp=$(printf '%s\n%s\n' "$debs" "$(cat "$0" "$here/arm64-debs.sh" | sha256sum)")
if [ -f "$dir/stamp" ] && [ "$(cat "$dir/stamp")" = "$stamp" ]; then
  echo "sysroot $dir/root is up to date"
  exit 0
fi

rm -rf "$dir/root" "$dir/stamp"
mkdir -p "$dir/root"
for file in $debs; do
  dpkg-deb -x "$dir/debs/$file" "$dir/root"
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
