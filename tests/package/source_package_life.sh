#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# An admin's life with a .deb, for source_package_test.sh, run as root in a
# root that has Apache and lighttpd (not started): first install, the conf
# turned off with a2disconf, reinstall, upgrade to NEWER_DEB, removal,
# install again, purge. Fails at the first step that goes wrong; each step's
# state of the servers' trees, their and the package's state folders and
# dpkg's package list goes to OUT/N-STEP, for comparing two packages.
# Usage: source_package_life.sh DEB NEWER_DEB OUT
set -eu
deb=$1 newer=$2 out=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
# getgroups, or getgroups-static in its place.
package=$(dpkg-deb -f "$deb" Package)
# Apache's folder of what admins disabled, which a2disconf makes and nothing
# removes, is left out (what is in it is not).
state() {
  for dir in /etc/apache2 /etc/lighttpd /var/lib/apache2 /var/lib/getgroups; do
    [ -e "$dir" ] || continue
    find "$dir" -printf "%p %y %m %u:%g %l\n"
    find "$dir" -type f -exec sha256sum {} +
  done | grep -v '^/var/lib/apache2/conf/disabled_by_admin d ' | sort
  dpkg-query -W -f '${Package} ${db:Status-Abbrev}\n' | sort
}
dpkg_run() { "$@" >"$out/dpkg.log" 2>&1 || fail "$*: $(cat "$out/dpkg.log")"; }
conf=/etc/apache2/conf-enabled/getgroups.conf
lighttpd_conf=/etc/lighttpd/conf-enabled/50-getgroups.conf
state >"$out/0-before"
dpkg_run dpkg -i "$deb"
state >"$out/1-installed"
[ -L "$conf" ] || fail "first install: Apache conf getgroups not enabled"
[ -L "$lighttpd_conf" ] || fail "first install: lighttpd conf 50-getgroups not enabled"
a2disconf -q getgroups >/dev/null
state >"$out/2-disabled"
dpkg_run dpkg -i "$deb"
state >"$out/3-reinstalled"
[ ! -e "$conf" ] || fail "reinstall: the conf the admin disabled is enabled again"
dpkg_run dpkg -i "$newer"
state >"$out/4-upgraded"
[ ! -e "$conf" ] || fail "upgrade: the conf the admin disabled is enabled again"
[ -L "$lighttpd_conf" ] || fail "upgrade: lighttpd conf 50-getgroups no longer enabled"
dpkg_run dpkg -r "$package"
state >"$out/5-removed"
[ ! -e "$lighttpd_conf" ] && [ ! -L "$lighttpd_conf" ] || fail "removal: lighttpd conf 50-getgroups left enabled"
dpkg_run dpkg -i "$newer"
state >"$out/6-installed-again"
[ ! -e "$conf" ] || fail "install after removal: the conf the admin disabled is enabled again"
[ -L "$lighttpd_conf" ] || fail "install after removal: lighttpd conf 50-getgroups not enabled again"
dpkg_run dpkg --purge "$package"
state >"$out/7-purged"
diff "$out/0-before" "$out/7-purged" >"$out/purge.diff" ||
  fail "purge: not as before the install (< before, > after): $(cat "$out/purge.diff")"
