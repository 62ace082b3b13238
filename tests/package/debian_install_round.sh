#!/bin/sh
# SPDX-License-Identifier: MIT
# One round of debian_install_test.sh, as PID 1 of its own namespaces.
# Usage: debian_install_round.sh event|prefork DEB SCRATCH REQUEST_MIX
set -eu
round=$1 deb=$2 work=$3 request_mix=$4
fail() { echo "FAIL: $*" >&2; exit 1; }

for tree in etc usr var; do
  mkdir -p "$work/$tree.upper" "$work/$tree.work"
  mount -t overlay overlay -o "lowerdir=/$tree,upperdir=$work/$tree.upper,workdir=$work/$tree.work" "/$tree"
done
mount -t tmpfs tmpfs /run
mkdir -p /run/lock
ip link set lo up
# No service is started from here: the servers run as this test starts them.
printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d
chmod 755 /usr/sbin/policy-rc.d

pids=""
stop_servers() {
  for pid in $pids; do kill "$pid" 2>/dev/null || true; done
  for pid in $pids; do
    while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
  done
  pids=""
}
trap stop_servers EXIT

# started PIDFILE: waits for the daemon's pid file and remembers the pid.
started() {
  tries=0
  until [ -s "$1" ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 100 ] || fail "no $1"
    sleep 0.1
  done
  pids="$pids $(cat "$1")"
}

# The server trees as files, links, owners and modes, and their contents.
# Of Apache's state in /var/lib/apache2, the files: the helpers make empty
# folders there (disabled_by_admin, ...) when they first disable something.
trees="/etc/apache2 /etc/lighttpd"
snapshot() {
  { find $trees -printf '%p %y %m %u:%g %l\n'
    find /var/lib/apache2 ! -type d -printf '%p %y %m %u:%g %l\n'; } | sort
  find $trees /var/lib/apache2 -type f -exec sha256sum {} + | sort
}

if [ "$round" = prefork ]; then
  a2dismod -q mpm_event
  a2enmod -q mpm_prefork
fi
# The ports of the stock trees, on 127.0.0.1.
sed -i 's/^Listen 80$/Listen 127.0.0.1:80/' /etc/apache2/ports.conf
sed -i -e 's/^server.port *= *80$/server.port = 8080\nserver.bind = "127.0.0.1"/' \
  -e '/use-ipv6.pl/d' /etc/lighttpd/lighttpd.conf
snapshot >"$work/before"

dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || fail "dpkg -i: $(cat "$work/dpkg.log")"
cat "$work/dpkg.log"
case $round in
event) cgi=cgid ;;
prefork) cgi=cgi ;;
esac
for enabled in "/etc/apache2/mods-enabled/$cgi.load" /etc/apache2/mods-enabled/sed.load \
  /etc/apache2/conf-enabled/getgroups.conf /etc/lighttpd/conf-enabled/10-cgi.conf \
  /etc/lighttpd/conf-enabled/50-getgroups.conf; do
  [ -e "$enabled" ] || fail "installing did not enable $enabled"
done
# The data file, as README.Debian says.
install -D -m 644 /usr/share/doc/getgroups/examples/data.conf /etc/quillbay/data.conf
/usr/lib/cgi-bin/getgroups.cgi >"$work/response"
sed '1,/^\r$/d' "$work/response" >"$work/expected"
grep -q '"Status": 0' "$work/expected" || fail "the endpoint says: $(cat "$work/response")"

apache2ctl configtest 2>&1 | grep -q 'Syntax OK' || fail "apache2ctl configtest"
apache2ctl start
started /run/apache2/apache2.pid
echo "apache ($round, $(apache2ctl -V | sed -n 's/^Server MPM: *//p')):"
# getgroups.conf refuses bodies over 1 MiB (LimitRequestBody).
python3 "$request_mix" "apache_$round" http://127.0.0.1/cgi-bin/getgroups.cgi \
  "$work/expected" 1048576 || fail "apache ($round): $(tail -n 20 /var/log/apache2/error.log)"
stop_servers

if [ "$round" = event ]; then
  lighttpd -tt -f /etc/lighttpd/lighttpd.conf || fail "lighttpd -tt"
  lighttpd -f /etc/lighttpd/lighttpd.conf
  started /run/lighttpd.pid
  python3 "$request_mix" lighttpd http://127.0.0.1:8080/cgi-bin/getgroups.cgi \
    "$work/expected" || fail "lighttpd: $(tail -n 20 /var/log/lighttpd/error.log)"
  # A range of the reply is no JSON document: the whole reply comes back.
  range=$(curl -s -o /dev/null -w '%{http_code}' -H 'Range: bytes=0-3' \
    http://127.0.0.1:8080/cgi-bin/getgroups.cgi)
  [ "$range" = 200 ] || fail "lighttpd answers a range request with $range"
  stop_servers
fi

# What the package put here: its files, dpkg's records, its own state.
{ dpkg -L getgroups | grep -v '^/\.$'
  ls -d /var/lib/dpkg/info/getgroups.* /var/lib/getgroups; } >"$work/its_files"
rm -rf /etc/quillbay # the admin's own file
dpkg --purge getgroups >"$work/purge.log" 2>&1 || fail "dpkg --purge: $(cat "$work/purge.log")"
snapshot >"$work/after"
diff "$work/before" "$work/after" || fail "the server trees differ after the purge"
# Folders other packages share (/usr/lib/cgi-bin, ...) stay.
left=$(while read -r path; do
  if [ -e "$path" ] && ! [ -d "$path" ]; then echo "$path"; fi
  if [ -d "$path" ] && ! dpkg -S "$path" >/dev/null 2>&1; then echo "$path"; fi
done <"$work/its_files")
[ -z "$left" ] || fail "left after the purge: $left"
echo "ok: $round: purged; nothing left, server trees as before"
