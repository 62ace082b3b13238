#!/bin/bash
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# tests/release/emulated.sh's inner part, as root of its user namespace:
# registers QEMU for the ELF MAGIC/MASK with the namespace's own
# binfmt_misc (F: the kernel opens QEMU now, so it runs in any root), makes
# /dev of the machine's harmless devices and a pts of its own, on the empty
# folder DEV (emulated.sh's, which it removes), then runs COMMAND with
# tests/release/emulated-bin first in PATH.
# Usage: emulated-inside.sh DEV QEMU MAGIC MASK COMMAND [ARG...]
set -euo pipefail
die() {
  echo "emulated: FAIL: $*" >&2
  exit 1
}
dev=$1 qemu=$2 magic=$3 mask=$4
shift 4
here=$(cd "$(dirname "$0")" && pwd)

mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc 2>/dev/null ||
  die "Linux $(uname -r) has no binfmt_misc of a user namespace's own (6.7 and later have)"
printf ':getgroups-emulated:M::%s:%s:%s:F\n' "$magic" "$mask" "$qemu" \
  >/proc/sys/fs/binfmt_misc/register
grep -qx enabled /proc/sys/fs/binfmt_misc/getgroups-emulated ||
  die "qemu did not register with the namespace's binfmt_misc"

mount -t tmpfs -o mode=755 tmpfs "$dev"
for node in null zero full random urandom tty; do
  : >"$dev/$node"
  mount --bind "/dev/$node" "$dev/$node"
done
ln -s pts/ptmx "$dev/ptmx"
ln -s /proc/self/fd "$dev/fd"
mkdir "$dev/pts" "$dev/shm"
mount --rbind "$dev" /dev
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts /dev/pts
export PATH=$here/emulated-bin:$PATH
exec "$@"
