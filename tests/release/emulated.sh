#!/bin/bash
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Runs COMMAND as root of a user namespace of its own, where ARCH's
# programs run under qemu-user, so that mmdebstrap and piuparts can make
# and judge a Debian root of another architecture, and the machine is left
# as it was:
#   - qemu is registered with a binfmt_misc of the namespace's own (Linux
#     6.7 and later), never with the machine's, so nothing outside runs
#     ARCH's programs through it, even if this is killed;
#   - uids and gids 0-65535 are themselves (package files keep their
#     owners), but the namespace can't make device nodes: its /dev holds
#     the machine's null, zero, full, random, urandom and tty, bound one by
#     one, and a pts of its own;
#   - mount and pid namespaces of its own: every mount and process ends
#     with COMMAND.
# qemu reads its CPU from QEMU_CPU, which every program of the namespace
# inherits: for arm64 a Cortex-A72, a common core of the devices and of
# Debian's baseline (Armv8.0), without pointer authentication, whose
# emulation Debian 13's programs (built with it) would pay for in every
# call, where on this core its instructions are no-ops. qemu-ARCH must be a static program (it runs inside the
# roots): it comes from Debian's qemu-user-static package (qemu-user on
# Debian 13 and later, whose programs are static), downloaded into CACHE
# and unpacked there, not installed, as installing it would register it
# with the machine's binfmt_misc.
# piuparts binds /dev into its chroots without what is mounted below it;
# tests/release/emulated-bin/ (first in PATH here) makes that bind, and
# its unmount, recursive.
# Usage: tests/release/emulated.sh ARCH CACHE COMMAND [ARG...]
[ -n "${BASH_VERSION:-}" ] || exec bash "$0" "$@"
set -euo pipefail

die() {
  echo "emulated: FAIL: $*" >&2
  exit 1
}
[ $# -ge 3 ] || {
  echo "usage: $0 ARCH CACHE COMMAND [ARG...]" >&2
  exit 2
}
arch=$1 cache=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)

# The ELF magic and mask of each architecture we emulate, as Debian's
# qemu-user packages register them (/usr/lib/binfmt.d/qemu-ARCH.conf), and
# the CPU qemu shows. Debian 13's arm64 programs sign their return
# addresses (PAC): qemu's default "max" checks each signature with the
# architecture's QARMA5 cipher, which made Perl seven times slower (3.8 s
# against 27 s for one loop); the implementation-defined algorithm, as
# the arm64 guest boots with too, keeps every feature.
case $arch in
arm64)
  qemu=aarch64 cpu=cortex-a72
  magic='\x7f\x45\x4c\x46\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00'
  mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  ;;
*) die "no emulation set up for $arch" ;;
esac

# qemu-ARCH, static, from Debian's package, kept in CACHE.
mkdir -p "$cache"
exec 8>"$cache/qemu.lock"
flock 8
interp=$cache/qemu/usr/bin/qemu-$qemu-static
[ -x "$interp" ] || interp=$cache/qemu/usr/bin/qemu-$qemu
if [ ! -x "$interp" ]; then
  rm -rf "$cache/qemu" "$cache/qemu-debs"
  mkdir -p "$cache/qemu-debs"
  for package in qemu-user-static qemu-user; do
    (cd "$cache/qemu-debs" && apt-get download "$package" >/dev/null 2>&1) ||
      die "apt-get download $package failed"
    dpkg-deb -x "$cache"/qemu-debs/"$package"_*.deb "$cache/qemu"
    interp=$cache/qemu/usr/bin/qemu-$qemu-static
    [ -x "$interp" ] && break
    interp=$cache/qemu/usr/bin/qemu-$qemu
    [ -x "$interp" ] && ! readelf -lW "$interp" | grep -q 'Requesting program interpreter' && break
    interp=""
  done
  [ -n "$interp" ] || die "neither qemu-user-static nor qemu-user holds a static qemu-$qemu"
fi
exec 8>&-

# The namespace: unshare makes it and waits on a fifo until its uid and
# gid maps are written from outside (root may map any range; unshare's own
# --map-users needs newuidmap); only then does a second unshare make the
# mount and pid namespaces. The order matters: a program started before
# the maps loses its capabilities, and when it gets them back the kernel
# drops its parent-death signal. With them set after the maps (setpriv's,
# then --kill-child's), every process of the namespace ends with this
# script, even one killed by SIGKILL.
work=$(mktemp -d /var/tmp/getgroups-emulated.XXXXXX)
pid=""
cleanup() {
  local status=$?
  [ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null || true
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
mkfifo "$work/go"
mkdir "$work/dev"
# shellcheck disable=SC2016 # expanded by the inner bash
unshare --user -- "$BASH" -c 'read -r _ <"$1" && shift && exec "$@"' inner "$work/go" \
  setpriv --pdeathsig KILL unshare --mount --propagation private --pid --fork --mount-proc --kill-child=KILL -- \
  env QEMU_CPU="$cpu" "$BASH" "$here/emulated-inside.sh" "$work/dev" "$interp" "$magic" "$mask" "$@" &
pid=$!
mine=$(readlink /proc/self/ns/user)
for _ in $(seq 200); do
  ns=$(readlink "/proc/$pid/ns/user" 2>/dev/null) || break
  [ "$ns" = "$mine" ] || break
  sleep 0.05
done
[ "$(readlink "/proc/$pid/ns/user" 2>/dev/null)" != "$mine" ] || die "unshare made no user namespace"
echo '0 0 65536' >"/proc/$pid/uid_map"
echo '0 0 65536' >"/proc/$pid/gid_map"
echo go >"$work/go"
status=0
wait "$pid" || status=$?
pid=""
exit "$status"
