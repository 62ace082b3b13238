#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Runs in a clean root of FROM, the oldest released Debian, that tests/
# release/dist-upgrade.sh made, as root, with this machine's network; the
# release's repository is served at REPO. FROM and TO are the upgrade pair
# of the table copied beside this (scripts/debian-releases), N the
# release's number. In order, each step's output in /root/check/results:
#   1. README.md's "repository" block as written, but for its repo= line,
#      which names REPO; then lighttpd beside Apache, on 127.0.0.1:PORT;
#   2. the admin's choices: lighttpd.conf edited (that port, 127.0.0.1
#      only), the package's lighttpd conf turned off and on again, Debian's
#      serve-cgi-bin.conf turned off, and the package's Apache conf edited;
#      then the "data-file" block (reply-apache-N.out), and lighttpd's
#      reply (reply-lighttpd-N.out);
#   3. the root's Debian sources switched to TO, and apt-get
#      full-upgrade keeping every edited conffile (--force-confdef
#      --force-confold): TO afterwards, getgroups still installed at
#      its version, the same modules and confs enabled, the edits kept;
#   4. both servers restarted, as the init system would after the upgrade,
#      and asked again (reply-apache-N.out, reply-lighttpd-N.out, N TO's).
# The init system is the one thing a root lacks: systemctl here is a
# stand-in that starts or restarts Apache (127.0.0.1:80) and lighttpd
# (127.0.0.1:PORT), on 127.0.0.1 only; no package starts a service
# (policy-rc.d).
# Usage: dist-upgrade-in-root.sh REPO PORT
set -eu
repo=$1 port=$2
check=/root/check
results=$check/results
blocks=$check/blocks
debian_releases=$check/debian-releases
# shellcheck source=scripts/debian-releases.sh
. "$check/debian-releases.sh"
pair=$(debian_upgrade_pair)
from=${pair% *} to=${pair#* }
from_number=$(debian_number "$from") to_number=$(debian_number "$to")
mkdir -p "$results" "$check/run"
export DEBIAN_FRONTEND=noninteractive

fail() {
  echo "dist-upgrade: FAIL: $*" >&2
  exit 1
}
step() { echo "dist-upgrade: $*"; }

# shellcheck source=tests/release/root-setup.sh
. "$check/root-setup.sh"
stop_all() {
  stop /run/apache2/apache2.pid
  stop /run/lighttpd.pid
}
trap stop_all EXIT

# ask NAME URL: the reply, once a new request is answered.
ask() {
  tries=0
  until curl -si "$2" >"$results/$1.out" 2>&1; do
    [ "$tries" -lt 100 ] || fail "nothing answers at $2"
    sleep 0.1
    tries=$((tries + 1))
  done
}

# 1. The repository, as the README says, and lighttpd.
changed=$(sed "s|^repo=.*|repo=$repo|" "$blocks/repository.sh" |
  diff "$blocks/repository.sh" - | grep -c '^>' || true)
[ "$changed" -eq 1 ] || fail "the repository block has no single repo= line to point here"
sed "s|^repo=.*|repo=$repo|" "$blocks/repository.sh" >"$check/run/repository.sh"
step "README block repository"
sh -e "$check/run/repository.sh" >"$results/repository.log" 2>&1 </dev/null ||
  fail "README block repository failed: $(tail -n 5 "$results/repository.log")"
apt-get install -y lighttpd >"$results/lighttpd-install.log" 2>&1 </dev/null ||
  fail "can't install lighttpd: $(tail -n 5 "$results/lighttpd-install.log")"
version=$(dpkg-query -W -f='${Version}' getgroups)

# 2. The admin's choices.
lconf=/etc/lighttpd/lighttpd.conf
aconf=/etc/apache2/conf-available/getgroups.conf
sed -i -e "s/^server.port .*/server.port = $port\nserver.bind = \"127.0.0.1\"/" \
  -e 's|^include_shell "/usr/share/lighttpd/use-ipv6.pl.*|# & (the admin: IPv4 loopback only)|' "$lconf"
grep -qx "server.port = $port" "$lconf" || fail "no server.port line to edit in $lconf"
lighty-disable-mod getgroups >/dev/null
lighty-enable-mod getgroups >/dev/null
a2disconf serve-cgi-bin >/dev/null
echo "# the admin's edit" >>"$aconf"
systemctl restart apache2
systemctl start lighttpd
step "Debian $(cat /etc/debian_version): README block data-file, lighttpd on 127.0.0.1:$port"
sh -e "$blocks/data-file.sh" >"$results/reply-apache-$from_number.out" 2>&1 </dev/null ||
  fail "README block data-file failed: $(tail -n 5 "$results/reply-apache-$from_number.out")"
ask "reply-lighttpd-$from_number" "http://127.0.0.1:$port/cgi-bin/getgroups.cgi"
enabled() { ls /etc/apache2/mods-enabled /etc/apache2/conf-enabled /etc/lighttpd/conf-enabled; }
enabled >"$results/enabled-$from_number.txt"
sha256sum "$lconf" "$aconf" /etc/apache2/ports.conf >"$results/edited-$from_number.txt"

# 3. TO. The root's Debian sources are the one-line ones mmdebstrap
# writes; getgroups.sources names no Debian release and stays as it is.
sed -i "s/\\b$from\\b/$to/g" /etc/apt/sources.list
grep -q "$to" /etc/apt/sources.list || fail "no $from in /etc/apt/sources.list to switch"
step "apt-get full-upgrade to $to"
apt-get update >"$results/update-$to_number.log" 2>&1 || fail "apt-get update: $(tail -n 5 "$results/update-$to_number.log")"
apt-get -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold \
  full-upgrade -y >"$results/full-upgrade.log" 2>&1 </dev/null ||
  fail "apt-get full-upgrade: $(tail -n 5 "$results/full-upgrade.log")"
case $(cat /etc/debian_version) in
"$to_number".* | "$to"*) ;;
*) fail "Debian $(cat /etc/debian_version) after the full-upgrade" ;;
esac
for package in getgroups apache2 lighttpd; do
  [ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$package")" = "ii " ] ||
    fail "$package is not installed after the full-upgrade"
done
[ "$(dpkg-query -W -f='${Version}' getgroups)" = "$version" ] ||
  fail "getgroups is not $version after the full-upgrade"
enabled >"$results/enabled-$to_number.txt"
diff "$results/enabled-$from_number.txt" "$results/enabled-$to_number.txt" >&2 ||
  fail "the full-upgrade changed what is enabled"
sha256sum -c --quiet "$results/edited-$from_number.txt" >&2 || fail "the full-upgrade changed an edited conffile"
# lighttpd 1.4.79 (Debian 13's) ships another lighttpd.conf: the admin's
# stays, and the new release's is beside it.
[ -f "$lconf.dpkg-dist" ] || fail "no $lconf.dpkg-dist: the admin's edit met no new file"
step "ok: Debian $(cat /etc/debian_version), getgroups $version, the admin's choices kept"

# 4. What the init system does after the upgrade: the new servers run.
stop_all
systemctl restart apache2
systemctl restart lighttpd
ask "reply-apache-$to_number" http://127.0.0.1/cgi-bin/getgroups.cgi
ask "reply-lighttpd-$to_number" "http://127.0.0.1:$port/cgi-bin/getgroups.cgi"
step "done"
