#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# The .deb as Debian installs it, into throwaway roots: each path below runs
# in private mount, PID, network and IPC namespaces of its own, whose /etc,
# /usr and /var are overlays of this machine's (a tmpfs on /run), so that
# dpkg, the maintainer scripts and the servers change nothing outside, and
# the paths share no System V IPC. The paths
# are an admin's life with the package:
#   event     first install beside running servers that serve HTTPS (stock
#             Apache, event MPM, and lighttpd, with Debian's snakeoil
#             certificate): every request of request_mix.py over HTTP, HTTPS
#             with HTTP/2 and HTTPS with HTTP/1.1 must get the exact reply;
#             removal and a new install; a purge beside an admin's own CGI
#             program and another package's lighttpd conf, which must still
#             run and never be served as source; the trees then as before,
#             but for the shared modules, which stay;
#   prefork   the same first install and purge with Apache's prefork MPM,
#             over plain HTTP;
#   choice-*  the admin turns off the conf, the CGI module, the lighttpd
#             conf or mod_sed, then reinstalls and upgrades to a newer
#             version with a changed conffile: it stays off; without
#             mod_sed, bodies get a prompt 413;
#   transaction  the servers installed in the same dpkg run as the package,
#             configured after it;
#   after     the servers installed after the package.
# The newer version is built here from the same sources. The servers' .debs
# come from the archive cache. Servers are stopped by their pid; the PID
# namespace ends whatever is left.
# Usage: debian_install_test.sh BUILD_DIR SOURCE_DIR DATA_FILE
set -eu
build=$1 source=$2 data_file=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"

[ "$(id -u)" -eq 0 ] ||
  skip "needs root: dpkg installs the package into overlays of /etc, /usr and /var"
# As root, a tool that is missing is a failure that says what to install.
for tool in unshare:util-linux dpkg:dpkg apache2ctl:apache2 lighttpd:lighttpd \
  lighty-enable-mod:lighttpd curl:curl python3:python3 make-ssl-cert:ssl-cert; do
  command -v "${tool%%:*}" >/dev/null ||
    fail "${tool%%:*} is missing: install the Debian package ${tool#*:}"
done
[ -e /usr/lib/lighttpd/mod_openssl.so ] || fail "needs lighttpd-mod-openssl: apt-get install lighttpd-mod-openssl"
unshare --mount --pid --net --ipc --fork true 2>/dev/null ||
  skip "this machine allows no private mount, PID, network and IPC namespaces"

# The installed servers' own .debs, to install them again in a root without.
# Copied out of apt's cache: the paths' overlay of /var shows only what is on
# /var's own file system, and the cache may be a mount of its own.
mkdir -p "$scratch/server-debs"
server_deb() { # PACKAGE
  version=$(dpkg-query -W -f '${Version}' "$1" | sed 's/:/%3a/')
  file=$(ls /var/cache/apt/archives/"$1_${version}"_*.deb 2>/dev/null | head -n 1)
  [ -n "$file" ] ||
    fail "no $1 $version in /var/cache/apt/archives; run: apt-get install --reinstall --download-only $1"
  cp "$file" "$scratch/server-debs/"
  echo "$scratch/server-debs/$(basename "$file")"
}
apache2_deb=$(server_deb apache2)
lighttpd_deb=$(server_deb lighttpd)

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >/dev/null
deb=$(ls "$scratch"/out/*.deb)
# The newer version: these sources with the next patch version, its
# changelog entry and a changed conffile, built without the tests.
newer_tree=$scratch/newer
copy_sources "$newer_tree"
version=$(dpkg-deb -f "$deb" Version)
next=${version%.*}.$((${version##*.} + 1))
sed -i "s/^  VERSION $version$/  VERSION $next/" "$newer_tree/CMakeLists.txt"
{ printf 'getgroups (%s) unstable; urgency=medium\n\n  * A newer version for the package test.\n\n' "$next"
  printf ' -- The getgroups authors <getgroups@example.org>  Thu, 01 Jan 2026 00:00:00 +0000\n\n'
  cat "$source/packaging/changelog"; } >"$newer_tree/packaging/changelog"
echo "# $next" >>"$newer_tree/packaging/apache2/getgroups.conf"
cmake -S "$newer_tree" -B "$newer_tree/build" -G Ninja -DGETGROUPS_BUILD_TESTS=OFF \
  -DGETGROUPS_BUILD_BENCH=OFF "-DGETGROUPS_DATA_FILE=$data_file" >/dev/null
cmake --build "$newer_tree/build" >/dev/null
cpack --config "$newer_tree/build/CPackConfig.cmake" -G DEB -B "$newer_tree/out" >/dev/null
newer=$(ls "$newer_tree"/out/*.deb)
[ "$(dpkg-deb -f "$newer" Version)" = "$next" ] || fail "the newer build is not $next"

# The paths run side by side: each has its own network. GETGROUPS_EXTRA_DEB
# names another .deb, e.g. one built on an older release, that takes the
# first install's paths too (as extra-event, extra-prefork).
paths="event prefork choice-conf choice-module choice-lighttpd choice-sed transaction after"
runs=$paths
if [ -n "${GETGROUPS_EXTRA_DEB:-}" ]; then
  [ -f "$GETGROUPS_EXTRA_DEB" ] || fail "no such .deb: $GETGROUPS_EXTRA_DEB"
  runs="$runs extra-event extra-prefork"
fi
for run in $runs; do
  path=${run#extra-} run_deb=$deb
  [ "$path" = "$run" ] || run_deb=$GETGROUPS_EXTRA_DEB
  mkdir -p "$scratch/$run"
  # PID 1 of the namespace reaps the servers' children, as init does.
  unshare --mount --pid --net --ipc --fork --mount-proc --propagation private \
    sh -c 'sh "$@" & wait $!' sh "$here/debian_install_round.sh" "$path" "$run_deb" "$newer" \
    "$scratch/$run" "$here/request_mix.py" "$data_file" "$apache2_deb" "$lighttpd_deb" \
    >"$scratch/$run.log" 2>&1 &
  echo $! >"$scratch/$run.pid"
done
failed=""
for run in $runs; do
  wait "$(cat "$scratch/$run.pid")" || failed="$failed $run"
  echo "== $run"
  cat "$scratch/$run.log"
done
[ -z "$failed" ] || fail "paths:$failed"
echo "ok: installed, served exactly over HTTP and HTTPS (HTTP/2, HTTP/1.1) by Apache (event, prefork) and lighttpd, the admin's choices kept, removed, purged with the shared modules left"
