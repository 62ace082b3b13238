#!/bin/sh
# SPDX-License-Identifier: MIT
# Assembles a 64-bit Arm sysroot of the kind a vendor SDK ships, from
# Debian's arm64 packages (apt-get download, dpkg-deb -x): the C library,
# kernel headers, GLib, PCRE2, jansson, the C++ runtime's development files
# and GoogleTest. Cached: the packages are kept beside it, and the sysroot is
# rebuilt only when the package versions or this script change.
# Usage: scripts/make-sysroot.sh DIR   (the sysroot is DIR/root)
# Needs the arm64 architecture in apt's lists (scripts/install-deps.sh).
set -eu
dir=$(mkdir -p "$1" && cd "$1" && pwd)
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/arm64-debs.sh"

packages="
  libc6 libc6-dev linux-libc-dev libgcc-s1 libgcc-12-dev
  libstdc++6 libstdc++-12-dev libglib2.0-0 libglib2.0-dev
  libpcre2-8-0 libpcre2-dev libjansson4 libjansson-dev libgtest-dev
"
# shellcheck disable=SC2086 # one word per package
arm64_debs "$dir/debs" $packages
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
