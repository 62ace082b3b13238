#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# The steps of leaves_machine_as_found_test.sh, as root in the clean root it
# made (scripts/check-root.sh, which runs this in a PID namespace of the
# root's own), from the sources in /root/check, where it is
# tests/machine/as_found_in_root.sh. The root shares the machine's
# network.
set -eu
fail() { echo "FAIL: $*" >&2; exit 1; }
src=/root/check
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run() { env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root sh -c "cd $src && $1"; }

# What starts at boot: systemd's enablement links and the rc.d start links.
boot_links() {
  (cd / && find etc/systemd/system etc/rc[0-6S].d -type l -printf '%p -> %l\n' 2>/dev/null |
    grep -E '\.wants/|/S[0-9]' | sort)
}
# The root's processes outside this check's own session: what a step
# started and left, daemons included (they make sessions of their own).
session() { sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f4; }
ours=$(session $$)
others() {
  for dir in /proc/[0-9]*; do
    sid=$(session "${dir#/proc/}") || continue
    [ -z "$sid" ] || [ "$sid" = "$ours" ] || echo "${dir#/proc/}"
  done
}

echo "== 1. lighttpd there already, enabled at boot"
# Not started here: the root shares this machine's network.
printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d
chmod 755 /usr/sbin/policy-rc.d
run "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends lighttpd >/dev/null"
rm /usr/sbin/policy-rc.d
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
[ -z "$(others)" ] || fail "install-deps left running: $(for pid in $(others); do
  tr '\0' ' ' <"/proc/$pid/cmdline"; echo; done)"

echo "== 3. serve.sh and Ctrl-C"
port=$((20000 + $(od -An -N2 -tu2 /dev/urandom) % 20000))
# A session of its own, as a terminal's foreground job, with SIGINT as a
# terminal leaves it (a shell's background job ignores it).
perl -MPOSIX -e 'POSIX::setsid(); $SIG{INT} = "DEFAULT"; exec @ARGV or die "exec: $!"' \
  env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  sh -c "cd $src && exec scripts/serve.sh $port" >"$work/serve.log" 2>&1 &
leader=$!
tries=0
# No curl in the root: the request through bash's /dev/tcp.
until bash -c "exec 3<>/dev/tcp/127.0.0.1/$port" 2>/dev/null; do
  kill -0 "$leader" 2>/dev/null || fail "serve.sh stopped: $(tail -n 20 "$work/serve.log")"
  tries=$((tries + 1))
  [ "$tries" -lt 600 ] || fail "serve.sh served nothing in 20 minutes"
  sleep 2
done
# shellcheck disable=SC2016 # expanded by bash
reply=$(bash -c 'exec 3<>"/dev/tcp/127.0.0.1/$1" &&
  printf "GET /cgi-bin/getgroups.cgi HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n" >&3 && cat <&3' sh "$port")
case $reply in
"HTTP/1.0 200 "*) ;;
*) fail "serve.sh's endpoint answered: $reply" ;;
esac
[ -d /run/getgroups-serve ] || fail "serve.sh, as root, serves from no /run/getgroups-serve"
kill -INT "-$leader"
tries=0
while [ -n "$(others)" ]; do
  tries=$((tries + 1))
  [ "$tries" -lt 100 ] || fail "left after Ctrl-C: $(for pid in $(others); do
    tr '\0' ' ' <"/proc/$pid/cmdline"; echo; done)"
  sleep 0.1
done
[ ! -e /run/getgroups-serve ] || fail "serve.sh left /run/getgroups-serve"
boot_links | diff "$work/links.2" - || fail "serve.sh changed what starts at boot"
echo "ok: install-deps added nothing that starts at boot and kept what was there; serve.sh left no process or folder after Ctrl-C"
