#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Builds a small 64-bit Arm Linux system from Debian's arm64 packages, for
# qemu-system-aarch64 -M virt: Debian's arm64 kernel, an initramfs with
# busybox-static as init and tools, the virtio network modules, the shared
# libraries the endpoint's package depends on, lighttpd with its own, and the
# endpoint installed by unpacking its arm64 .deb (dpkg-deb -x): the guest's
# lighttpd includes the package's lighttpd setup from there.
#
# Usage: scripts/make-arm64-image.sh DIR DEB [LAYER_DIR]
#   DIR        cache and output: DIR/vmlinuz and DIR/initrd.gz
#   DEB        the endpoint's arm64 package (dpkg-buildpackage -aarm64)
#   LAYER_DIR  files laid over the root last (e.g. test cases in /cases)
# The packages and the base layer are cached in DIR and rebuilt when a
# package version or this script's files change; the endpoint's layer is
# made anew every time. Needs arm64 in apt's lists (scripts/install-deps.sh).
set -eu
dir=$(mkdir -p "$1" && cd "$1" && pwd)
deb=$(realpath "$2")
layer=${3:+$(realpath "$3")}
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/arm64-debs.sh"

# pack FOLDER ARCHIVE: the folder as a gzipped newc cpio archive, owned by
# root, as the kernel unpacks an initramfs.
pack() {
  (cd "$1" && find . | LC_ALL=C sort >"$2.list" &&
    cpio -o -H newc -R 0:0 --quiet <"$2.list" >"$2.cpio")
  gzip -1nc "$2.cpio" >"$2"
  rm -f "$2.list" "$2.cpio"
}

# What the guest's own init and busybox stand in for is given to apt as
# installed (arm64-image/provided), so that neither its kernel nor its
# servers bring an init system or perl.
arm64_provide "$here/arm64-image/provided" "$dir/provided.status"
# Debian's arm64 kernel and what apt resolves it to: the packages holding
# the image and its modules, wherever the release puts them.
arm64_debs "$dir/debs" linux-image-arm64
# shellcheck disable=SC2154 # set by arm64_debs
kernel_debs=$debs
# What the endpoint's package depends on and lighttpd, with everything they
# need, as apt resolves them for arm64 (so a package that lost a Depends
# fails in the guest).
depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' |
  sed 's/^ *//; s/[ (|:].*//' | grep -v '^$')
[ -n "$depends" ] || { echo "$deb has no Depends" >&2; exit 1; }
# shellcheck disable=SC2086 # one word per package
arm64_debs "$dir/debs" busybox-static lighttpd $depends
echo "the package's Depends and lighttpd resolve to: $(echo "$debs" | sed 's/_.*//' | xargs)"
stamp=$(printf '%s\n' "$kernel_debs" "$debs"; cat "$0" "$here/arm64-debs.sh" "$here"/arm64-image/* | sha256sum)
if ! [ -f "$dir/stamp" ] || [ "$(cat "$dir/stamp")" != "$stamp" ]; then
  rm -rf "$dir/base" "$dir/kernel" "$dir/stamp"
  mkdir -p "$dir/base" "$dir/kernel"
  modules=$(grep -v '^#' "$here/arm64-image/modules")
  for file in $kernel_debs; do
    # only the kernel's image, its list of built-in modules and those
    # modules named above that it has as files, compressed or not
    members=$(dpkg-deb -c "$dir/debs/$file" | awk '$1 !~ /^[dl]/ {print $NF}' |
      grep -E '/vmlinuz(-[^/]*)?$|/modules\.builtin$|/kernel/.*\.ko(\.xz|\.zst)?$' |
      while read -r member; do
        case "$member" in
        *.ko | *.ko.*)
          for module in $modules; do
            case "${member%.ko*}" in */kernel/"$module") echo "$member" ;; esac
          done ;;
        *) echo "$member" ;;
        esac
      done)
    # shellcheck disable=SC2086 # one word per member
    [ -z "$members" ] ||
      dpkg-deb --fsys-tarfile "$dir/debs/$file" | tar -x -C "$dir/kernel" $members
  done
  images=$(find "$dir/kernel" -type f -regex '.*/vmlinuz\(-[^/]*\)?')
  [ "$(echo "$images" | grep -c .)" = 1 ] || {
    echo "the arm64 kernel's packages hold no one image named vmlinuz:" \
      "'$images' in $(echo "$kernel_debs" | xargs)" >&2
    exit 1
  }
  cp "$images" "$dir/vmlinuz"
  for file in $debs; do
    dpkg-deb -x "$dir/debs/$file" "$dir/base"
  done

  base=$dir/base
  # A release whose packages ship their files under /usr only (merged /usr)
  # leaves /lib, /bin and /sbin to the system's own links: make them, as
  # the loader's path, init's #! line and busybox name /lib and /bin.
  for top in lib bin sbin; do
    [ -e "$base/$top" ] || [ ! -d "$base/usr/$top" ] || ln -s "usr/$top" "$base/$top"
  done
  rm -rf "$base/usr/share/doc" "$base/usr/share/man" "$base/usr/share/locale" \
    "$base/usr/share/lintian" "$base/etc/init.d" "$base/etc/lighttpd"
  mkdir -p "$base/lib/modules"
  # The modules init loads, in order: those the kernel doesn't have built in
  # (a release may build in what another ships as a module).
  : >"$base/lib/modules/order"
  for module in $modules; do
    found=$(find "$dir/kernel" -path "*/kernel/$module.ko*" | head -n 1)
    target="$base/lib/modules/${module##*/}.ko"
    case "$found" in
    *.ko) cp "$found" "$target" ;;
    *.ko.xz) xz -dc "$found" >"$target" ;;
    *.ko.zst) zstd -qdc "$found" >"$target" ;;
    "")
      find "$dir/kernel" -name modules.builtin -exec cat {} + |
        grep -qx "kernel/$module.ko" ||
        { echo "the arm64 kernel has no module $module" >&2; exit 1; }
      continue ;;
    esac
    echo "$module" >>"$base/lib/modules/order"
  done
  mkdir -p "$base/bin" "$base/sbin" "$base/etc" "$base/proc" "$base/sys" \
    "$base/dev" "$base/tmp" "$base/run"
  cp "$here/arm64-image/init" "$base/init"
  cp "$here/arm64-image/lighttpd.conf" "$base/etc/lighttpd.conf"
  chmod 755 "$base/init"
  printf 'root:x:0:0:root:/root:/bin/sh\nnobody:x:65534:65534:nobody:/nonexistent:/bin/false\n' \
    >"$base/etc/passwd"
  printf 'root:x:0:\nnogroup:x:65534:\n' >"$base/etc/group"
  pack "$base" "$dir/base.cpio.gz"
  printf '%s\n' "$stamp" >"$dir/stamp"
fi

# The endpoint's layer: the package as it installs, then the extra files.
rm -rf "$dir/endpoint"
mkdir -p "$dir/endpoint"
dpkg-deb -x "$deb" "$dir/endpoint"
[ -z "$layer" ] || cp -a "$layer/." "$dir/endpoint/"
pack "$dir/endpoint" "$dir/endpoint.cpio.gz"
# The kernel unpacks concatenated archives in turn; later files win.
cat "$dir/base.cpio.gz" "$dir/endpoint.cpio.gz" >"$dir/initrd.gz"
echo "image $dir: vmlinuz $(du -h "$dir/vmlinuz" | cut -f1)," \
  "initrd.gz $(du -h "$dir/initrd.gz" | cut -f1)" \
  "($(du -sh "$dir/base" | cut -f1) unpacked)"
