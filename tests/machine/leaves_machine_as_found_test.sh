#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# scripts/install-deps.sh and scripts/serve.sh leave a machine as they found
# it, on a new Debian root (mmdebstrap --variant=apt: the release's base,
# scripts/root-base.sh): run as root, with the release's archive
# reachable.
#   1. The admin has lighttpd already, enabled at boot; install-deps serve
#      installs the rest of the set: lighttpd's boot links stay, and no
#      start or wants link is added.
#   2. Without lighttpd, install-deps serve installs it: still no start or
#      wants link is added.
#   3. serve.sh serves the endpoint; Ctrl-C (SIGINT to its process group,
#      as a terminal sends it) leaves no process in the root and takes back
#      the folder it served from.
# The root's processes are ended and its mounts taken back on every way
# out, and the root removed.
# Usage: tests/machine/leaves_machine_as_found_test.sh [RELEASE]
#   RELEASE  a row of scripts/debian-releases, by codename or number
#            (default: the oldest; CI runs it on each released one)
set -eu
repo=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
debian_releases=$repo/scripts/debian-releases
# shellcheck source=scripts/debian-releases.sh
. "$repo/scripts/debian-releases.sh"
# shellcheck source=scripts/root-base.sh
. "$repo/scripts/root-base.sh"
release=$(debian_codename "${1:-$(debian_oldest)}") || exit 2
[ "$(id -u)" -eq 0 ] || fail "needs root: it makes a root with mmdebstrap and mounts into it"
for tool in mmdebstrap curl git python3; do
  command -v "$tool" >/dev/null || fail "$tool is missing: apt-get install $tool"
done

work=$(mktemp -d "${TMPDIR:-/var/tmp}/getgroups-as-found.XXXXXX")
root=$work/root
in_root() { # processes whose root is ours
  for pid in /proc/[0-9]*; do
    [ "$(readlink "$pid/root" 2>/dev/null)" = "$root" ] && echo "${pid#/proc/}"
  done
  return 0
}
cleanup() {
  for pid in $(in_root); do kill -9 "$pid" 2>/dev/null || :; done
  if grep -q " $root " /proc/self/mounts; then umount -R "$root"; fi
  if grep -q " $root" /proc/self/mounts; then
    echo "still mounted, $work left in place" >&2
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

base=$(root_base "$release") || exit 1
mkdir "$root"
tar -C "$root" -xf "$base"
# apt there needs this machine's resolver.
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
mount --bind "$root" "$root"
mount --make-private "$root"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mkdir -p "$root/root/src"
git -C "$repo" archive HEAD | tar -xf - -C "$root/root/src"
run() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root sh -c "cd /root/src && $1"; }

# What starts at boot: systemd's enablement links and the rc.d start links.
boot_links() {
  (cd "$root" && find etc/systemd/system etc/rc[0-6S].d -type l -printf '%p -> %l\n' 2>/dev/null |
    grep -E '\.wants/|/S[0-9]' | sort)
}

echo "== 1. lighttpd there already, enabled at boot"
# Not started here: the root shares this machine's network.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
run "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends lighttpd >/dev/null"
rm "$root/usr/sbin/policy-rc.d"
boot_links >"$work/links.1"
grep -q lighttpd "$work/links.1" || fail "lighttpd's install enabled nothing at boot: $(cat "$work/links.1")"
run "scripts/install-deps.sh serve" | tail -n 5
boot_links | diff "$work/links.1" - || fail "install-deps changed what starts at boot"

echo "== 2. lighttpd installed by install-deps"
run "DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq lighttpd >/dev/null"
boot_links >"$work/links.2"
! grep -q lighttpd "$work/links.2" || fail "lighttpd's purge left: $(grep lighttpd "$work/links.2")"
run "scripts/install-deps.sh serve" | tail -n 5
run "dpkg-query -W lighttpd" >/dev/null || fail "install-deps did not install lighttpd"
boot_links | diff "$work/links.2" - || fail "install-deps left what it installed enabled at boot"

echo "== 3. serve.sh and Ctrl-C"
port=$((20000 + $(od -An -N2 -tu2 /dev/urandom) % 20000))
# A group of its own, as a terminal's foreground job, with SIGINT as a
# terminal leaves it (a shell's background job ignores it).
python3 -c 'import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)
os.setsid()
os.execvp(sys.argv[1], sys.argv[1:])' chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  sh -c "cd /root/src && exec scripts/serve.sh $port" >"$work/serve.log" 2>&1 &
leader=$!
tries=0
until curl -s -o /dev/null --max-time 5 "http://127.0.0.1:$port/cgi-bin/getgroups.cgi"; do
  kill -0 "$leader" 2>/dev/null || fail "serve.sh stopped: $(tail -n 20 "$work/serve.log")"
  tries=$((tries + 1))
  [ "$tries" -lt 600 ] || fail "serve.sh served nothing in 20 minutes"
  sleep 2
done
[ -d "$root/run/getgroups-serve" ] || fail "serve.sh, as root, serves from no /run/getgroups-serve"
kill -INT "-$leader"
tries=0
while [ -n "$(in_root)" ]; do
  tries=$((tries + 1))
  [ "$tries" -lt 100 ] || fail "left after Ctrl-C: $(for pid in $(in_root); do tr '\0' ' ' <"/proc/$pid/cmdline"; echo; done)"
  sleep 0.1
done
[ ! -e "$root/run/getgroups-serve" ] || fail "serve.sh left /run/getgroups-serve"
boot_links | diff "$work/links.2" - || fail "serve.sh changed what starts at boot"
echo "ok: install-deps added nothing that starts at boot and kept what was there; serve.sh left no process or folder after Ctrl-C"
